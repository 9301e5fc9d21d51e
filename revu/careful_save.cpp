#include "revu/careful_save.h"

#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace revu {
namespace {

constexpr int kMostLinks = 40; // as the kernel follows them

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes all n bytes to fd and flushes them to the disk; a DOS error number.
int write_all(int fd, const uint8_t* bytes, size_t n) {
    for (size_t done = 0; done < n;) {
        ssize_t w = ::write(fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 && errno != ENOSPC ? pc::dos_error_from_errno(errno) : pc::dos::kShortWrite;
        done += static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return pc::dos_error_from_errno(errno);
    return 0;
}

int close_fd(int fd) { return ::close(fd) != 0 ? pc::dos_error_from_errno(errno) : 0; }

// The plain create of the design: a new file (or an existing one emptied) under path.
int plain_create(const std::string& path, const uint8_t* bytes, size_t n) {
    pc::DosFile f;
    if (int err = f.create(path)) return err;
    int err = f.write(bytes, n);
    if (int c = f.close(); !err) err = c;
    return err;
}

int write_in_place(const std::string& path, const uint8_t* bytes, size_t n) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return pc::dos_error_from_errno(errno);
    int err = write_all(fd, bytes, n);
    if (int c = close_fd(fd); !err) err = c;
    return err;
}

// The fresh file beside target with its owner and bits, written and renamed over it. Returns -1
// when no such file can be made there (the caller writes in place), else a DOS error number.
int replace(const std::string& target, const struct stat& old, const uint8_t* bytes, size_t n) {
    std::string dir = folder_of(target);
    std::string tmp = (dir == "/" ? "" : dir) + "/.revu-XXXXXX";
    int fd = ::mkstemp(tmp.data()); // created exclusively: nothing planted under the name is opened
    if (fd < 0) return -1;
    bool owner_kept = (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) ||
                      ::fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!owner_kept || ::fchmod(fd, old.st_mode & 07777) != 0) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return -1;
    }
    int err = write_all(fd, bytes, n);
    if (int c = close_fd(fd); !err) err = c;
    if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = pc::dos_error_from_errno(errno);
    if (err) {
        ::unlink(tmp.c_str());
        return err;
    }
    // The rename itself reaches the disk with the folder.
    if (int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return 0;
}

} // namespace

std::string link_target(const std::string& name) {
    std::string path = name;
    for (int i = 0; i < kMostLinks; ++i) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        ssize_t len = ::readlink(path.c_str(), buf, sizeof buf - 1);
        if (len < 0) return path;
        std::string to(buf, static_cast<size_t>(len));
        if (to.empty() || to[0] != '/') {
            std::string dir = folder_of(path);
            to = (path.find('/') == std::string::npos ? "" : (dir == "/" ? "" : dir) + "/") + to;
        }
        path = to;
    }
    return path; // a loop of links: opening it fails as it would for a plain create
}

int careful_save(const std::string& name, const uint8_t* bytes, size_t n, const KeepOld& keep_old) {
    std::string target = link_target(name);
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return plain_create(target, bytes, n);
    if (S_ISDIR(st.st_mode)) return pc::dos::kAccessDenied;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return pc::dos_error_from_errno(errno);
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
        int err = replace(target, st, bytes, n);
        if (err >= 0) return err;
    }
    if (S_ISREG(st.st_mode) && keep_old) keep_old(target);
    return write_in_place(target, bytes, n);
}

} // namespace revu
