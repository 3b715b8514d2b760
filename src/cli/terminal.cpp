#include "cli/terminal.h"

#include <cstdio>
#include <unistd.h>

namespace kemst::cli {

namespace {
std::FILE *saida_ = nullptr;
std::FILE *erro_ = nullptr;
} // namespace

std::FILE *saidaPadrao() { return saida_ ? saida_ : stdout; }
std::FILE *saidaErro() { return erro_ ? erro_ : stderr; }

void redirecionarSaidas(std::FILE *saida, std::FILE *erro)
{
    saida_ = saida;
    erro_ = erro;
}

QString paraTerminal(const QString &texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

void escrever(const QString &texto)
{
    std::FILE *f = saidaPadrao();
    std::fputs(paraTerminal(texto).toUtf8().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

void escreverErro(const QString &texto)
{
    std::FILE *f = saidaErro();
    std::fputs(paraTerminal(texto).toUtf8().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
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

ProgressoTerminal::ProgressoTerminal() : tty_(::isatty(::fileno(saidaErro())) == 1) {}

ProgressoTerminal::~ProgressoTerminal() { limparBarra(); }

void ProgressoTerminal::limparBarra()
{
    if (barraVisivel_) {
        std::fputs("\r\033[K", saidaErro());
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
            std::fprintf(saidaErro(), "%d%%\n", pct);
        return;
    }
    const int largura = 40, cheios = pct * largura / 100;
    QByteArray barra(cheios, '#');
    barra.append(QByteArray(largura - cheios, '.'));
    std::fprintf(saidaErro(), "\r[%s] %3d%% (%lld/%lld)", barra.constData(), pct, static_cast<long long>(atual),
                 static_cast<long long>(total));
    std::fflush(saidaErro());
    barraVisivel_ = true;
}

} // namespace kemst::cli
