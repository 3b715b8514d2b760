#include "terminal.h"

#include <cstdio>
#include <unistd.h>

namespace kemst::cli {

QString paraTerminal(const QString &texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

void escrever(const QString &texto)
{
    std::fputs(paraTerminal(texto).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void escreverErro(const QString &texto)
{
    std::fputs(paraTerminal(texto).toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void InteracaoTerminal::mensagem(const QString &titulo, const QString &texto, Icone)
{
    escreverErro(titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto);
}

bool InteracaoTerminal::pergunta(const QString &titulo, const QString &texto, Icone)
{
    escreverErro((titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto)
                 + (sim_ ? QStringLiteral(" [Sim]") : QStringLiteral(" [Não]")));
    return sim_;
}

ProgressoTerminal::ProgressoTerminal() : tty_(::isatty(STDERR_FILENO) == 1) {}

ProgressoTerminal::~ProgressoTerminal() { limparBarra(); }

void ProgressoTerminal::limparBarra()
{
    if (barraVisivel_) {
        std::fputs("\r\033[K", stderr);
        barraVisivel_ = false;
    }
}

void ProgressoTerminal::linha(const QString &texto)
{
    limparBarra();
    escreverErro(texto);
}

void ProgressoTerminal::passo(qint64 atual, qint64 total)
{
    if (total <= 0)
        return;
    const int pct = int(atual * 100 / total);
    if (pct == ultimoPercentual_)
        return;
    ultimoPercentual_ = pct;
    if (!tty_) {
        if (pct % 10 == 0)
            std::fprintf(stderr, "%d%%\n", pct);
        return;
    }
    const int largura = 40, cheios = pct * largura / 100;
    QByteArray barra(cheios, '#');
    barra.append(QByteArray(largura - cheios, '.'));
    std::fprintf(stderr, "\r[%s] %3d%% (%lld/%lld)", barra.constData(), pct, static_cast<long long>(atual),
                 static_cast<long long>(total));
    std::fflush(stderr);
    barraVisivel_ = true;
}

} // namespace kemst::cli
