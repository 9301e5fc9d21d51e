#include <cstdio>
int main() { std::puts("revu: not built yet"); return 1; }
