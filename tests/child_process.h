// A program started as a child process on three pipes (standard input, output and error),
// for the end-to-end tests: POSIX pipes with fork and exec, or Windows pipes with
// CreateProcess. Under wine the engine must be started by a Windows process like this one:
// its input check asks PeekNamedPipe, which fails on a Unix pipe.
//
// Reads never block for longer than asked; a write that finds the pipe full keeps the
// caller's pump running, so that an engine blocked on its own output cannot stall it.
#pragma once

#ifdef _WIN32
#include "win32.h"

#include <atomic>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

namespace child_process {

using steady_t = std::chrono::steady_clock;

enum class write_result_t { written, gone, stuck };

#ifdef _WIN32

// ---------------------------------------------------------------------------
// Windows: anonymous pipes (named pipes underneath, as PeekNamedPipe needs)

class child_t {
public:
    // The program at `path`, started with the arguments `args` (each quoted as one word).
    explicit child_t(const char* path, const std::vector<std::string>& args = {})
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE in_read, out_write, err_write;
        if (!CreatePipe(&in_read, &in_, &inherit, 0) || !CreatePipe(&out_, &out_write, &inherit, 0) ||
            !CreatePipe(&err_, &err_write, &inherit, 0))
            throw std::runtime_error("CreatePipe failed");
        // The child inherits only its own ends.
        for (HANDLE h : {in_, out_, err_}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA start = {};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = in_read;
        start.hStdOutput = out_write;
        start.hStdError = err_write;
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string(...).
        std::string command;
        command.append(1, '"').append(path).append(1, '"');
        for (const std::string& a : args) command.append(" \"").append(a).append(1, '"');
        PROCESS_INFORMATION info = {};
        BOOL started = CreateProcessA(path, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &info);
        for (HANDLE h : {in_read, out_write, err_write}) CloseHandle(h);
        if (!started) throw std::runtime_error("CreateProcess failed for " + std::string(path));
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    }

    child_t(const child_t&) = delete;
    child_t& operator=(const child_t&) = delete;

    ~child_t()
    {
        close_input();
        kill();
        for (HANDLE h : {out_, err_, process_})
            if (h) CloseHandle(h);
    }

    bool input_open() const { return in_ != nullptr; }

    void close_input()
    {
        if (in_) CloseHandle(in_);
        in_ = nullptr;
    }

    // Writes all bytes. A pipe write blocks while the pipe is full, so it runs on a thread of
    // its own while pump() keeps the child's output flowing; at the deadline the child is
    // ended, which ends the write.
    write_result_t write_all(const std::string& bytes, steady_t::time_point deadline, const std::function<void()>& pump)
    {
        std::atomic<bool> done{false};
        bool ok = true;
        std::thread writer([&] {
            size_t at = 0;
            while (ok && at < bytes.size()) {
                DWORD n = 0;
                ok = WriteFile(in_, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &n, nullptr) != 0;
                at += n;
            }
            done = true;
        });
        bool stuck = false;
        while (!done) {
            if (!stuck && steady_t::now() > deadline) {
                stuck = true;
                kill();
            }
            pump();
        }
        writer.join();
        return stuck ? write_result_t::stuck : ok ? write_result_t::written : write_result_t::gone;
    }

    // Appends what the pipes hold to out and err, waiting up to timeout_ms for something;
    // false when nothing came and neither pipe ended.
    bool read(int timeout_ms, std::string* out, std::string* err)
    {
        auto end = steady_t::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            bool got = read_pipe(out_, &out_eof_, out) | read_pipe(err_, &err_eof_, err);
            if (got || steady_t::now() >= end) return got;
            Sleep(1);
        }
    }

    bool out_eof() const { return out_eof_; }
    bool err_eof() const { return err_eof_; }

    // The exit status once the child has ended, else -1.
    int exit_status()
    {
        DWORD code = 0;
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(process_, &code)) return -1;
        return static_cast<int>(code);
    }

    // Ends the child if it still runs and waits for it.
    void kill()
    {
        if (exit_status() >= 0) return;
        TerminateProcess(process_, 137);
        WaitForSingleObject(process_, INFINITE);
    }

private:
    static bool read_pipe(HANDLE pipe, bool* eof, std::string* to)
    {
        if (*eof) return false;
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            *eof = true;  // the writer has gone: everything it wrote has been read
            return true;
        }
        if (available == 0) return false;
        char buf[65536];
        DWORD n = 0;
        if (!ReadFile(pipe, buf, available < sizeof buf ? available : sizeof buf, &n, nullptr)) {
            *eof = true;
            return true;
        }
        to->append(buf, n);
        return true;
    }

    HANDLE in_ = nullptr, out_ = nullptr, err_ = nullptr, process_ = nullptr;
    bool out_eof_ = false, err_eof_ = false;
};

#else

// ---------------------------------------------------------------------------
// POSIX: pipes, fork and exec

class child_t {
public:
    // In a sanitizer build the child is sanitized too: it runs with
    // allocator_may_return_null=1 (a huge allocation must fail softly, not abort) in place of
    // any ASAN_OPTIONS of the test's own.
    explicit child_t(const char* path, const std::vector<std::string>& args = {})
    {
        std::signal(SIGPIPE, SIG_IGN);
        // The child's environment, built before the fork.
        std::vector<std::string> env_text;
        for (char** v = environ; v && *v; v++)
            if (std::strncmp(*v, "ASAN_OPTIONS=", 13) != 0) env_text.push_back(*v);
        env_text.push_back("ASAN_OPTIONS=allocator_may_return_null=1");
        std::vector<char*> env;
        for (std::string& v : env_text) env.push_back(v.data());
        env.push_back(nullptr);
        std::string program = path;
        std::vector<std::string> arg_text(args);
        std::vector<char*> argv = {program.data()};
        for (std::string& a : arg_text) argv.push_back(a.data());
        argv.push_back(nullptr);

        int in[2], out[2], err[2];
        if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            execve(argv[0], argv.data(), env.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        for (int fd : {in_, out_, err_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    child_t(const child_t&) = delete;
    child_t& operator=(const child_t&) = delete;

    ~child_t()
    {
        close_input();
        kill();
        close(out_);
        close(err_);
    }

    bool input_open() const { return in_ >= 0; }

    void close_input()
    {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    // Writes all bytes; while the pipe is full, pump() keeps the child's output flowing.
    write_result_t write_all(const std::string& bytes, steady_t::time_point deadline, const std::function<void()>& pump)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = write(in_, bytes.data() + done, bytes.size() - done);
            if (w > 0) {
                done += static_cast<size_t>(w);
                continue;
            }
            if (w < 0 && errno == EPIPE) return write_result_t::gone;
            if (steady_t::now() > deadline) return write_result_t::stuck;
            pump();
        }
        return write_result_t::written;
    }

    // Appends what the pipes hold to out and err, waiting up to timeout_ms for something;
    // false when nothing came and neither pipe ended.
    bool read(int timeout_ms, std::string* out, std::string* err)
    {
        pollfd fds[2] = {{out_eof_ ? -1 : out_, POLLIN, 0}, {err_eof_ ? -1 : err_, POLLIN, 0}};
        if (poll(fds, 2, timeout_ms) <= 0) return false;
        bool got = false;
        char buf[65536];
        for (int i = 0; i < 2; i++) {
            if (!fds[i].revents) continue;
            ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
            if (r > 0)
                (i == 0 ? out : err)->append(buf, static_cast<size_t>(r));
            else if (r == 0 || (errno != EAGAIN && errno != EINTR))
                (i == 0 ? out_eof_ : err_eof_) = true;
            got = true;
        }
        return got;
    }

    bool out_eof() const { return out_eof_; }
    bool err_eof() const { return err_eof_; }

    // The exit status once the child has ended (128 + signal when a signal ended it), else -1.
    int exit_status()
    {
        if (status_ < 0) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }

    // The child's process id.
    pid_t pid() const { return pid_; }

    // Ends the child if it still runs and waits for it.
    void kill()
    {
        if (pid_ <= 0 || exit_status() >= 0) return;
        ::kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
        status_ = 128 + SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    int status_ = -1;
    bool out_eof_ = false, err_eof_ = false;
};

#endif

}  // namespace child_process
