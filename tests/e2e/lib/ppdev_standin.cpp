// A parallel port for the end-to-end tests, preloaded into the program
// (LD_PRELOAD=libppdev_standin.so IICADJ_PPDEV_STANDIN=FILE, then --port FILE): the
// ppdev ioctls on FILE, a plain file, are answered as the kernel's ppdev driver
// answers them, with only the master on the bus lines behind an inverting adapter
// (a line is low exactly while the data register pulls it). Every other ioctl goes
// to the C library.
//
// The port's state is kept in FILE itself, one line rewritten in place at every
// change, so it outlives the process as a real port's data register does:
//   data 01 claimed 0 claims 1 releases 1 open 1 stops 0042
// data: the data register (bit 0 pulls SCL low, bit 1 SDA); claimed: 1 while the
// port is claimed, and still 1 when the process ended without releasing it (the
// kernel releases it then at the close, noting it in its log); claims, releases:
// PPCLAIM and PPRELEASE answered; open: 1 between a start condition on the lines and
// its stop; stops: stop conditions seen. FILE may start empty (data register 00).
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

struct Standin {
    bool known = false;  // the file looked up
    dev_t dev = 0;
    ino_t ino = 0;
    bool loaded = false;  // the state read from the file
    unsigned data = 0;
    bool claimed = false, exclusive = false, open = false;
    unsigned claims = 0, releases = 0, stops = 0;
};
Standin g;

using IoctlFn = int (*)(int, unsigned long, ...);

IoctlFn real_ioctl() {
    static IoctlFn fn = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
    return fn;
}

bool is_standin(int fd) {
    if (!g.known) {
        const char* path = std::getenv("IICADJ_PPDEV_STANDIN");
        struct stat st;
        if (!path || stat(path, &st) != 0) return false;
        g.dev = st.st_dev;
        g.ino = st.st_ino;
        g.known = true;
    }
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == g.dev && st.st_ino == g.ino;
}

unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 0;
}

// The data register as the file holds it (a register keeps its value between uses).
void load(int fd) {
    if (g.loaded) return;
    g.loaded = true;
    char buf[8] = {};
    if (pread(fd, buf, 7, 0) == 7 && std::memcmp(buf, "data ", 5) == 0)
        g.data = hex_value(buf[5]) * 16 + hex_value(buf[6]);
}

// Written with system calls only: the program may change the register from a
// signal handler.
void put_hex(char*& p, unsigned v, int digits) {
    for (int i = digits - 1; i >= 0; --i) p[i] = "0123456789abcdef"[(v >> (4 * (digits - 1 - i))) & 0xF];
    p += digits;
}
void put_text(char*& p, const char* s) {
    while (*s) *p++ = *s++;
}
void save(int fd) {
    char line[96];
    char* p = line;
    put_text(p, "data ");
    put_hex(p, g.data & 0xFF, 2);
    put_text(p, g.claimed ? " claimed 1 claims " : " claimed 0 claims ");
    put_hex(p, g.claims & 0xF, 1);
    put_text(p, " releases ");
    put_hex(p, g.releases & 0xF, 1);
    put_text(p, g.open ? " open 1 stops " : " open 0 stops ");
    put_hex(p, g.stops & 0xFFFF, 4);
    *p++ = '\n';
    ssize_t r = pwrite(fd, line, static_cast<size_t>(p - line), 0);
    (void)r;
}

// The line levels after a write of the data register, and what they make: SDA
// falling while SCL stays high is a start, SDA rising while SCL stays high a stop.
void write_data(unsigned v) {
    const bool scl_high_before = !(g.data & 1), scl_high_after = !(v & 1);
    const bool sda_high_before = !(g.data & 2), sda_high_after = !(v & 2);
    if (scl_high_before && scl_high_after) {
        if (sda_high_before && !sda_high_after) g.open = true;
        if (!sda_high_before && sda_high_after) {
            g.open = false;
            ++g.stops;
        }
    }
    g.data = v;
}

int fail(int err) {
    errno = err;
    return -1;
}

int answer(int fd, unsigned long request, void* arg) {
    load(fd);
    switch (request) {
    case PPEXCL:
        if (g.claimed) return fail(EINVAL);  // too late: the port is registered
        g.exclusive = true;
        return 0;
    case PPCLAIM:
        if (g.claimed) return fail(EINVAL);
        g.claimed = true;
        ++g.claims;
        save(fd);
        return 0;
    default: break;
    }
    // Everything else needs the port claimed first.
    if (!g.claimed) return fail(EINVAL);
    switch (request) {
    case PPRELEASE:
        g.claimed = false;
        ++g.releases;
        save(fd);
        return 0;
    case PPWDATA: {
        const unsigned v = *static_cast<unsigned char*>(arg);
        if (v != g.data) {
            write_data(v);
            save(fd);
        }
        return 0;
    }
    case PPRDATA: *static_cast<unsigned char*>(arg) = static_cast<unsigned char>(g.data); return 0;
    case PPRSTATUS: {
        // Through the inverting adapter: 0x08 while SCL is low, 0x40 while SDA is low.
        unsigned s = 0x87;
        if (g.data & 1) s |= 0x08;
        if (g.data & 2) s |= 0x40;
        *static_cast<unsigned char*>(arg) = static_cast<unsigned char>(s);
        return 0;
    }
    default: return fail(ENOTTY);
    }
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (is_standin(fd)) return answer(fd, request, arg);
    return real_ioctl()(fd, request, arg);
}
