/*
 * Turns SIGTERM, SIGINT and SIGHUP into a stored signal number plus one byte written into a pipe;
 * the handler does nothing else. The program watches the read end given by descritor and empties
 * it with consumir. reinstalarSeAtivos puts the handlers back wherever another one replaced them.
 * On Windows nothing is installed and the pipe stays at -1.
 */
#include "platform/sinais.h"

#include <atomic>
#include <csignal>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kemst::sinais {

namespace {

std::atomic<int> g_recebido{0};
std::atomic<bool> g_instalados{false};
int g_pipe[2] = {-1, -1};

#ifndef _WIN32
void tratar(int sinal)
{
    // write may change errno, so it is saved and restored around the handler's work and the
    // interrupted code never sees a changed value.
    const int salvo = errno;
    g_recebido.store(sinal);
    const char b = char(sinal);
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &b, 1);
    errno = salvo;
}

void ligar(int sinal)
{
    struct sigaction sa {};
    sa.sa_handler = tratar;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sinal, &sa, nullptr);
}

bool nosso(int sinal)
{
    struct sigaction atual {};
    ::sigaction(sinal, nullptr, &atual);
    // A handler counts as ours only in the plain sa_handler form pointing at tratar; a SA_SIGINFO
    // handler uses the other member.
    return !(atual.sa_flags & SA_SIGINFO) && atual.sa_handler == tratar;
}
#endif

} // namespace

void instalar()
{
#ifndef _WIN32
    if (g_pipe[0] < 0) {
        if (::pipe(g_pipe) != 0)
            return;
        // Both ends are non-blocking: a full pipe makes the handler's write fail instead of
        // blocking in signal context, and the read loop in consumir ends once the pipe is empty.
        for (int fd : g_pipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ligar(s);
    g_instalados = true;
#endif
}

void reinstalarSeAtivos()
{
#ifndef _WIN32
    if (!g_instalados)
        return;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        if (!nosso(s))
            ligar(s);
#endif
}

bool instalados() { return g_instalados; }

int descritor() { return g_pipe[0]; }

int recebido() { return g_recebido.load(); }

int consumir()
{
#ifndef _WIN32
    char b[64];
    while (g_pipe[0] >= 0 && ::read(g_pipe[0], b, sizeof b) > 0) {
    }
#endif
    return g_recebido.load();
}

int codigoSaida(int sinal) { return 128 + sinal; }

} // namespace kemst::sinais
