// The files of both programs as the user names them: opened so that a FIFO
// never waits without a word, and the statistics written beside their place
// and put there only once the run has ended. Inside src/app only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// Where a file is, after following links: equal for two names of one file.
struct file_identity {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
};
file_identity identity_of_fd(int fd);
file_identity identity_of_path(const char* path);
bool same_file(const file_identity& a, const file_identity& b);
// STDOUT_FILENO or STDERR_FILENO when file is that stream's, else -1: an
// output there is written through it as it goes, in order with the rest.
int standard_stream(const file_identity& file);

// The file the orders were read from (standard input's for "-").
extern file_identity orders_identity;

// What an output the user names is before anything is written to it ("-" is
// standard output): whether it exists, what it is, and the standard stream
// it is under any name. False with errno when the name leads to no file that
// could be written (a loop of links, a folder that may not be searched).
struct output_target {
    bool exists = false;
    struct stat st {};
    file_identity identity;
    int stream = -1;  // standard_stream's answer
};
bool output_target_of(const char* file, output_target* t);

// Opens path for reading as cat would: a FIFO without a writer gets one line
// on standard error and is then waited for; a shell's pipe whose writer has
// gone is at its end. nullptr with errno on failure.
std::FILE* open_reading(const char* path);
// Opens path for writing (flags: O_CREAT, O_EXCL, O_TRUNC as wanted) the
// same way: a FIFO without a reader is said and waited for. -1 and errno on
// failure.
int open_writing(const char* path, int flags, mode_t mode);
// Writes the n bytes at data to fd whole, again after a signal; *done gets
// how many went out. False with errno (EIO for a write of nothing) when a
// write fails.
bool write_whole(int fd, const char* data, std::size_t n, std::size_t* done);

// A file this run made at path, open on fd: removed again, while still empty
// and still under its name, by any end of the program (SIGKILL aside) that
// comes before made_file_kept, so that a failed start leaves nothing behind.
void made_file_watch(int fd, const char* path);
void made_file_kept();

// An output file that replaces `path` only when it is committed: the bytes go
// to a temporary file in path's folder, which any end of the program but
// SIGKILL removes unless commit renamed it over path. One at a time.
std::FILE* replacing_open(const char* path);  // nullptr with errno on failure
bool replacing_commit();                      // false with errno: nothing replaced
