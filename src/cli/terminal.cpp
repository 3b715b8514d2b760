/*
 * Routes kemst's terminal output: results to standard output (dropped under --json), and messages,
 * questions and progress to standard error, with each error-side message also passed to the JSON
 * document. Three file-scope pointers let in-process tests swap the streams, and every writer
 * resolves them at each call through saidaPadrao, saidaErro or entradaPadrao. InteracaoTerminal
 * answers every question with the fixed choice given at construction and counts the refusals.
 * ProgressoTerminal draws an overwritten bar on a terminal, or sparse percentage lines otherwise,
 * and erases the bar before any text line. ArquivoEntrada turns "-" into a temporary copy of
 * standard input.
 */
#include "cli/terminal.h"

#include "cli/comandos_json.h"

#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace kemst::cli {

namespace {
// Null means the standard stream; the redirecionar functions set these, and passing nullptr
// restores the default.
std::FILE *saida_ = nullptr;
std::FILE *erro_ = nullptr;
std::FILE *entrada_ = nullptr;
// Counts refusals for the whole process and is never reset, so every command run in the same
// process adds to it.
int recusadas_ = 0;

// Each line is flushed at once so it appears in order with the progress bar, which is written to
// the same stream.
void linhaDeErro(const QString &texto)
{
    std::FILE *f = saidaErro();
    std::fputs(paraTerminal(texto).toUtf8().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

// Every icon other than Erro and Aviso, Nenhum included, is reported as "informacao".
QString tipoDoIcone(Icone i)
{
    switch (i) {
    case Icone::Erro: return QStringLiteral("erro");
    case Icone::Aviso: return QStringLiteral("aviso");
    default: return QStringLiteral("informacao");
    }
}
} // namespace

int perguntasRecusadas() { return recusadas_; }

std::FILE *saidaPadrao() { return saida_ ? saida_ : stdout; }
std::FILE *saidaErro() { return erro_ ? erro_ : stderr; }

void redirecionarSaidas(std::FILE *saida, std::FILE *erro)
{
    saida_ = saida;
    erro_ = erro;
}

std::FILE *entradaPadrao() { return entrada_ ? entrada_ : stdin; }
void redirecionarEntrada(std::FILE *entrada) { entrada_ = entrada; }

ArquivoEntrada::ArquivoEntrada(const std::string &argumento) : nome_(QString::fromLocal8Bit(argumento.c_str()))
{
    // Any argument other than "-" is kept as a path, unchecked; pronto_ stays true even if that
    // file does not exist.
    if (argumento != "-")
        return;
    // QTemporaryFile is created 0600: what a pipe brings is nobody else's to read
    temporario_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kemst-entrada-XXXXXX.txt"));
    if (!temporario_->open()) {
        escreverErro(QStringLiteral("Não foi possível guardar a entrada padrão num arquivo temporário: ")
                     + temporario_->errorString());
        pronto_ = false;
        return;
    }
    std::FILE *in = kemst::cli::entradaPadrao();
    // 64 KiB are copied per read, on the stack.
    char bloco[65536];
    size_t n;
    // fread returns 0 both at the end and on a read error, so ferror below tells the two apart.
    while ((n = std::fread(bloco, 1, sizeof bloco, in)) > 0)
        if (temporario_->write(bloco, qint64(n)) != qint64(n)) {
            escreverErro(QStringLiteral("Não foi possível guardar a entrada padrão num arquivo temporário: ")
                         + temporario_->errorString());
            pronto_ = false;
            return;
        }
    if (std::ferror(in)) {
        escreverErro(QStringLiteral("Não foi possível ler a entrada padrão."));
        pronto_ = false;
        return;
    }
    // The data must be flushed so that another reader opening caminho() sees all of it.
    if (!temporario_->flush()) {
        escreverErro(QStringLiteral("Não foi possível guardar a entrada padrão num arquivo temporário: ")
                     + temporario_->errorString());
        pronto_ = false;
    }
}

QString ArquivoEntrada::caminho() const { return temporario_ ? temporario_->fileName() : nome_; }

QString paraTerminal(const QString &texto)
{
    QString t = texto;
    // CRLF is handled first so "\r\n" becomes one new line, not two: "a\r\nb\rc" gives "a\nb\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

void escrever(const QString &texto)
{
    // with --json standard output holds the document alone
    if (emJson())
        return;
    std::FILE *f = saidaPadrao();
    std::fputs(paraTerminal(texto).toUtf8().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

void escreverErro(const QString &texto)
{
    // With --json the message both enters the document and is still written to standard error.
    mensagemJson(QStringLiteral("erro"), QString(), texto);
    linhaDeErro(texto);
}

void escreverAviso(const QString &texto)
{
    mensagemJson(QStringLiteral("aviso"), QString(), texto);
    linhaDeErro(texto);
}

void InteracaoTerminal::mensagem(const QString &titulo, const QString &texto, Icone icone)
{
    mensagemJson(tipoDoIcone(icone), titulo, texto);
    linhaDeErro(titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto);
}

bool InteracaoTerminal::pergunta(const QString &titulo, const QString &texto, Icone)
{
    // The question is recorded with its fixed answer before the line is shown; the answer never
    // depends on what the user types.
    perguntaJson(titulo, texto, sim_);
    if (!sim_)
        ++recusadas_;
    linhaDeErro((titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto)
                + (sim_ ? QStringLiteral(" [Sim]") : QStringLiteral(" [Não]")));
    return sim_;
}

// Whether the stream is a terminal is decided once, using the error stream that is in effect when
// the object is built.
ProgressoTerminal::ProgressoTerminal() : tty_(::isatty(::fileno(saidaErro())) == 1) {}

ProgressoTerminal::~ProgressoTerminal() { limparBarra(); }

void ProgressoTerminal::limparBarra()
{
    if (barraVisivel_) {
        // "\r" returns to the start of the line and ESC[K erases to its end, so the next text
        // starts on a clean line.
        std::fputs("\r\033[K", saidaErro());
        barraVisivel_ = false;
    }
}

void ProgressoTerminal::linha(const QString &texto)
{
    limparBarra();
    linhaDeErro(texto);
}

void ProgressoTerminal::passo(qint64 atual, qint64 total)
{
    // A total of zero or less draws nothing, which also avoids the division below.
    if (total <= 0)
        return;
    // Integer percentage, rounded down: 37 of 120 gives 30; nothing is drawn until the value
    // changes.
    const int pct = int(atual * 100 / total);
    if (pct == ultimoPercentual_)
        return;
    ultimoPercentual_ = pct;
    if (!tty_) {
        // Without a terminal only exact multiples of ten are printed, so a jump from 28 to 33
        // prints no line for 30.
        if (pct % 10 == 0)
            std::fprintf(saidaErro(), "%d%%\n", pct);
        return;
    }
    // At 30%, cheios is 12: twelve '#' followed by 28 '.'.
    const int largura = 40, cheios = pct * largura / 100;
    QByteArray barra(cheios, '#');
    barra.append(QByteArray(largura - cheios, '.'));
    std::fprintf(saidaErro(), "\r[%s] %3d%% (%lld/%lld)", barra.constData(), pct, static_cast<long long>(atual),
                 static_cast<long long>(total));
    std::fflush(saidaErro());
    barraVisivel_ = true;
}

} // namespace kemst::cli
