#pragma once
// How the core speaks to the person at the keyboard. Windows answer with message
// boxes; the command line and the tests answer from a script and keep a record.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace kemst {

enum class Icone { Nenhum, Aviso, Erro, Informacao, Pergunta };

class Interacao {
public:
    virtual ~Interacao() = default;
    virtual void mensagem(const QString &titulo, const QString &texto, Icone icone) = 0;
    // yes/no question; true = yes
    virtual bool pergunta(const QString &titulo, const QString &texto, Icone icone = Icone::Pergunta) = 0;
    // A question whose "Sim" destroys or zeroes data, or that the rules ask with "Não"
    // preselected; an answerer without a preselection answers it as any other.
    virtual bool perguntaNao(const QString &titulo, const QString &texto, Icone icone = Icone::Pergunta)
    {
        return pergunta(titulo, texto, icone);
    }

    void aviso(const QString &titulo, const QString &texto) { mensagem(titulo, texto, Icone::Aviso); }
    void erro(const QString &titulo, const QString &texto) { mensagem(titulo, texto, Icone::Erro); }
    void informacao(const QString &titulo, const QString &texto) { mensagem(titulo, texto, Icone::Informacao); }
};

// Answers questions from a queue (then with a default) and records everything shown.
class InteracaoRoteirizada : public Interacao {
public:
    struct Registro {
        QString titulo;
        QString texto;
        Icone icone;
        bool foiPergunta;
        bool resposta;
        bool naoPreselecionado = false;
    };

    explicit InteracaoRoteirizada(bool respostaPadrao = false) : padrao_(respostaPadrao) {}

    void responder(bool resposta) { respostas_.push_back(resposta); }
    void mensagem(const QString &titulo, const QString &texto, Icone icone) override
    {
        registros.push_back({titulo, texto, icone, false, false});
    }
    bool pergunta(const QString &titulo, const QString &texto, Icone icone) override
    {
        bool r = padrao_;
        if (!respostas_.empty()) {
            r = respostas_.front();
            respostas_.pop_front();
        }
        registros.push_back({titulo, texto, icone, true, r});
        return r;
    }
    bool perguntaNao(const QString &titulo, const QString &texto, Icone icone) override
    {
        const bool r = pergunta(titulo, texto, icone);
        registros.back().naoPreselecionado = true;
        return r;
    }
    QStringList textos() const
    {
        QStringList l;
        for (const auto &r : registros)
            l << r.texto;
        return l;
    }

    std::vector<Registro> registros;

private:
    bool padrao_;
    std::deque<bool> respostas_;
};

// Progress of long work: lines for the dialog's list, steps for its bar.
class Progresso {
public:
    virtual ~Progresso() = default;
    virtual void linha(const QString &texto) = 0;
    virtual void passo(qint64 atual, qint64 total) = 0;
    // Long work runs on the user-interface thread; windows process events here.
    virtual void eventos() {}
};

class ProgressoNulo : public Progresso {
public:
    void linha(const QString &) override {}
    void passo(qint64, qint64) override {}
};

class ProgressoRegistrado : public Progresso {
public:
    void linha(const QString &texto) override { linhas << texto; }
    void passo(qint64 atual, qint64 total) override { ultimoPasso = atual; ultimoTotal = total; }
    QStringList linhas;
    qint64 ultimoPasso = 0;
    qint64 ultimoTotal = 0;
};

} // namespace kemst
