#include <cstdio>
int main() { std::puts("duriz: not built yet"); return 1; }
