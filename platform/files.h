#pragma once
// DOS-like files: names looked up as DOS would find them, failures as DOS error numbers.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pc {

namespace dos {
constexpr int kFileNotFound = 2, kPathNotFound = 3, kTooManyOpenFiles = 4, kAccessDenied = 5,
              kInvalidFormat = 11, kReadPastEnd = 100, kShortWrite = 101, kBadNumber = 106,
              kOutOfMemory = 203;
} // namespace dos

// The DOS error number for a failed call that left this errno.
int dos_error_from_errno(int err);

// Which file a name led to: the device and inode, 0 and 0 when unknown.
struct FileId {
    uint64_t dev = 0, ino = 0;
    bool known() const { return dev != 0 || ino != 0; }
    bool operator==(const FileId&) const = default;
};

struct Found {
    std::string path; // the file to open, when error is 0
    int error = 0;    // DOS error number otherwise
};

// The name as given; when no file has exactly that name, one in the same directory whose name
// differs only in ASCII case. A relative name not found so is then tried in each of fallback_dirs.
Found find_file(const std::string& name, const std::vector<std::string>& fallback_dirs = {});

// Why a name did not open with this DOS error, in words that follow the name: "not found", "is a
// folder, not a file", "not found: songs/ does not exist", ...
std::string open_failure(const std::string& name, int error);
// The current folder and then each of dirs, as a person reads a list of places: ". or songs/".
std::string folder_list(const std::vector<std::string>& dirs);

// A file of bytes, opened once, read or written, closed. Every call reports a DOS error number (0: fine).
class DosFile {
public:
    DosFile() = default;
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    // Opens a plain file for reading; a directory, pipe or device is access denied (5).
    int open_read(const std::string& name, const std::vector<std::string>& fallback_dirs = {});
    int create(const std::string& path);
    // Reads up to n bytes; got is how many came. Hitting the end is not an error.
    int read(void* buf, size_t n, size_t& got);
    // The next byte, or -1 at the end; no error at the end.
    int peek();
    // Back to the first byte.
    int rewind();
    int write(const void* buf, size_t n);
    bool eof();
    int close();
    // The open file's size in bytes, -1 when it cannot be told.
    int64_t size() const;
    bool is_open() const { return f_ != nullptr; }
    const std::string& path() const { return path_; }
    // The file opened for reading.
    FileId id() const { return id_; }

private:
    std::FILE* f_ = nullptr;
    std::string path_;
    FileId id_;
};

} // namespace pc
