// A read-only FUSE file system for the tests: shows the files of a backing folder and answers
// EIO to every read of one file that touches a given byte range, as a card, a reader or a share
// that fails in the middle of a clip does. With --rate it fails nothing and serves reads no
// faster than MB_PER_S (10^6 bytes a second), one at a time, as a card in its reader does: the
// offload benchmark's card. Reads never come from the page cache (direct_io), so every pass over
// a file reaches this program. Runs in the foreground until unmounted (fusermount3 -u
// MOUNTPOINT) or sent SIGTERM.
//
//   failing_reads BACKING MOUNTPOINT NAME OFFSET LENGTH
//   failing_reads --rate MB_PER_S BACKING MOUNTPOINT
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
#include <time.h>
#include <unistd.h>

struct failing_range {
    const char* backing;
    const char* name; // "/NAME", as FUSE gives paths; NULL: no read fails
    off_t offset;
    off_t length;
    double bytes_per_second; // 0: as fast as the backing folder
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
    return failing.name != NULL && strcmp(path, failing.name) == 0 &&
           offset < failing.offset + failing.length && offset + (off_t)size > failing.offset;
}

static double now_in_seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// A real reader goes on streaming while the host turns a read around (it queues commands and
// reads ahead); FUSE's turnaround, a few hundred microseconds a read, is not the card's.
static const double turnaround_seconds = 0.002;

// The reader as one channel of a fixed bandwidth: each read holds it for its bytes' time, from
// when the one before it ended, or, after an idle gap longer than a turnaround, from when it came.
// So no second ever carries more than the rate, give or take one turnaround's bytes.
static void wait_for_transfer(double came_at, size_t bytes) {
    static double channel_free_at = 0;
    const double idle_from = came_at - turnaround_seconds;
    channel_free_at = (channel_free_at > idle_from ? channel_free_at : idle_from) +
                      (double)bytes / failing.bytes_per_second;
    const double wait = channel_free_at - now_in_seconds();
    if (wait > 0) {
        const struct timespec pause = {(time_t)wait, (long)((wait - (double)(time_t)wait) * 1e9)};
        nanosleep(&pause, NULL);
    }
}

static int on_read(const char* path, char* buffer, size_t size, off_t offset,
                   struct fuse_file_info* fi) {
    if (touches_failing_range(path, offset, size)) {
        return -EIO;
    }
    const double came_at = now_in_seconds();
    const ssize_t read = pread((int)fi->fh, buffer, size, offset);
    if (read > 0 && failing.bytes_per_second > 0) {
        wait_for_transfer(came_at, (size_t)read);
    }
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

// Foreground and single-threaded: the caller holds the process, and reads come in order, one at
// a time, as from a card.
static int serve(char* program, char* mount_point) {
    char* fuse_argv[] = {program, "-f", "-s", "-o", "ro,default_permissions", mount_point, NULL};
    return fuse_main(6, fuse_argv, &operations, NULL);
}

int main(int argc, char* argv[]) {
    if (argc == 5 && strcmp(argv[1], "--rate") == 0) {
        failing.bytes_per_second = strtod(argv[2], NULL) * 1e6;
        if (!(failing.bytes_per_second > 0)) {
            fprintf(stderr, "%s: --rate needs a number of MB/s above 0\n", argv[0]);
            return 2;
        }
        failing.backing = argv[3];
        return serve(argv[0], argv[4]);
    }
    if (argc != 6) {
        fprintf(stderr,
                "usage: %s BACKING MOUNTPOINT NAME OFFSET LENGTH\n"
                "       %s --rate MB_PER_S BACKING MOUNTPOINT\n",
                argv[0], argv[0]);
        return 2;
    }
    static char name[PATH_MAX];
    snprintf(name, sizeof name, "/%s", argv[3]);
    failing.backing = argv[1];
    failing.name = name;
    failing.offset = (off_t)strtoll(argv[4], NULL, 10);
    failing.length = (off_t)strtoll(argv[5], NULL, 10);
    return serve(argv[0], argv[2]);
}
