#pragma once
// How kemst speaks on a terminal: messages on standard error, questions answered by
// --sim (yes) or else no, progress as a bar on a terminal and as lines otherwise.
#include "storage/interacao.h"

#include <QString>

#include <cstdio>

namespace kemst::cli {

class InteracaoTerminal : public Interacao {
public:
    explicit InteracaoTerminal(bool sim) : sim_(sim) {}
    void mensagem(const QString &titulo, const QString &texto, Icone icone) override;
    bool pergunta(const QString &titulo, const QString &texto, Icone icone) override;

private:
    bool sim_;
};

class ProgressoTerminal : public Progresso {
public:
    ProgressoTerminal();
    ~ProgressoTerminal() override;
    void linha(const QString &texto) override;
    void passo(qint64 atual, qint64 total) override;

private:
    void limparBarra();
    bool tty_;
    bool barraVisivel_ = false;
    int ultimoPercentual_ = -1;
};

// Texts keep "\r" as their line break; on a terminal it becomes a new line.
QString paraTerminal(const QString &texto);
void escrever(const QString &texto);       // standard output, with a new line
void escreverErro(const QString &texto);   // standard error, with a new line

// Where the commands write: standard output and standard error, unless a test that runs
// the commands in-process sends them elsewhere (nullptr: back to the standard streams).
std::FILE *saidaPadrao();
std::FILE *saidaErro();
void redirecionarSaidas(std::FILE *saida, std::FILE *erro);

} // namespace kemst::cli
