#include "writer.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

Writer::Writer(const std::string &path)
{
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        const char state = fd >= 0 ? '1' : '0';
        if (write(ready[1], &state, 1) != 1)
            _exit(1);
        char c;
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char state = '0';
    const bool told = read(ready[0], &state, 1) == 1;
    close(ready[0]);
    if (pid_ < 0 || !told || state != '1') {
        Release();
        throw std::runtime_error("the writer could not open " + path);
    }
}

Writer::~Writer() { Release(); }

void Writer::Release()
{
    if (release_ >= 0) {
        close(release_);
        release_ = -1;
    }
    if (pid_ > 0) {
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}
