// A read-only FUSE file system for the tests: shows the files of a backing folder and answers
// EIO to every read of one file that touches a given byte range, as a card, a reader or a share
// that fails in the middle of a clip does. Runs in the foreground until unmounted
// (fusermount3 -u MOUNTPOINT) or sent SIGTERM.
//
//   failing_reads BACKING MOUNTPOINT NAME OFFSET LENGTH
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct failing_range {
    const char* backing;
    const char* name; // "/NAME", as FUSE gives paths
    off_t offset;
    off_t length;
};

static struct failing_range failing;

static int backing_path(const char* path, char* out, size_t size) {
    const int written = snprintf(out, size, "%s%s", failing.backing, path);
    return written < 0 || (size_t)written >= size ? -ENAMETOOLONG : 0;
}

static int on_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    char real[PATH_MAX];
    const int error = backing_path(path, real, sizeof real);
    if (error != 0) {
        return error;
    }
    return lstat(real, st) == 0 ? 0 : -errno;
}

static int on_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    char real[PATH_MAX];
    const int error = backing_path(path, real, sizeof real);
    if (error != 0) {
        return error;
    }
    DIR* folder = opendir(real);
    if (folder == NULL) {
        return -errno;
    }
    for (struct dirent* entry = readdir(folder); entry != NULL; entry = readdir(folder)) {
        fill(buffer, entry->d_name, NULL, 0, 0);
    }
    closedir(folder);
    return 0;
}

static int on_open(const char* path, struct fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY) {
        return -EROFS;
    }
    char real[PATH_MAX];
    const int error = backing_path(path, real, sizeof real);
    if (error != 0) {
        return error;
    }
    const int fd = open(real, O_RDONLY);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = (uint64_t)fd;
    // Reads reach this program as the reader asks for them, not widened by the page cache.
    fi->direct_io = 1;
    return 0;
}

static int touches_failing_range(const char* path, off_t offset, size_t size) {
    return strcmp(path, failing.name) == 0 && offset < failing.offset + failing.length &&
           offset + (off_t)size > failing.offset;
}

static int on_read(const char* path, char* buffer, size_t size, off_t offset,
                   struct fuse_file_info* fi) {
    if (touches_failing_range(path, offset, size)) {
        return -EIO;
    }
    const ssize_t read = pread((int)fi->fh, buffer, size, offset);
    return read < 0 ? -errno : (int)read;
}

static int on_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static const struct fuse_operations operations = {
    .getattr = on_getattr,
    .readdir = on_readdir,
    .open = on_open,
    .read = on_read,
    .release = on_release,
};

int main(int argc, char* argv[]) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT NAME OFFSET LENGTH\n", argv[0]);
        return 2;
    }
    static char name[PATH_MAX];
    snprintf(name, sizeof name, "/%s", argv[3]);
    failing.backing = argv[1];
    failing.name = name;
    failing.offset = (off_t)strtoll(argv[4], NULL, 10);
    failing.length = (off_t)strtoll(argv[5], NULL, 10);
    // Foreground and single-threaded: the test holds the process, and reads come in order.
    char* fuse_argv[] = {argv[0], "-f", "-s", "-o", "ro,default_permissions", argv[2], NULL};
    return fuse_main(6, fuse_argv, &operations, NULL);
}
