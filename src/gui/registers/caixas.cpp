#include "caixas.h"

#include "configuracoes.h"
#include "falha_entrada.h"
#include "interacao.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

namespace kemst {

namespace {

std::function<int(QDialog &)> &exibidor()
{
    static std::function<int(QDialog &)> f;
    return f;
}

QPointer<QWidget> &janelaAtiva()
{
    static QPointer<QWidget> j;
    return j;
}

std::function<void(const QString &)> &statusF()
{
    static std::function<void(const QString &)> f;
    return f;
}

// Shows nothing: for a process that has no one to answer.
class InteracaoMuda : public Interacao {
public:
    void mensagem(const QString &, const QString &, Icone) override {}
    bool pergunta(const QString &, const QString &, Icone) override { return false; }
};

} // namespace

void caixaDigitos(QLineEdit *caixa, int maximo)
{
    caixa->setMaxLength(maximo);
    QObject::connect(caixa, &QLineEdit::textChanged, caixa, [caixa](const QString &t) {
        const QString d = somenteDigitos(t);
        if (d != t) {
            const int pos = caixa->cursorPosition();
            const int tirados = int(t.size() - d.size());
            caixa->setText(d);
            caixa->setCursorPosition(std::max(0, pos - tirados));
        }
    });
}

namespace {
int g_modais = 0;
std::function<void()> &aoFecharModais()
{
    static std::function<void()> f;
    return f;
}
} // namespace

int exibirModal(QDialog &dialogo)
{
    struct Contagem {
        Contagem() { ++g_modais; }
        ~Contagem()
        {
            if (--g_modais == 0 && aoFecharModais())
                aoFecharModais()();
        }
    } contagem;
    if (exibidor())
        return exibidor()(dialogo);
    return dialogo.exec();
}

int modaisAbertos() { return g_modais; }
void definirAoFecharModais(std::function<void()> f) { aoFecharModais() = std::move(f); }

void definirExibidorModal(std::function<int(QDialog &)> f) { exibidor() = std::move(f); }

QWidget *JanelaAtiva() { return janelaAtiva().data(); }
void definirJanelaAtiva(QWidget *janela) { janelaAtiva() = janela; }

void marcarJanelaDeEdicao(QWidget *janela) { janela->setProperty("kemstEdicao", true); }
bool ehJanelaDeEdicao(const QWidget *janela) { return janela && janela->property("kemstEdicao").toBool(); }

void mensagemStatus(const QString &texto)
{
    if (statusF())
        statusF()(texto);
}

void definirMensagemStatus(std::function<void(const QString &)> f) { statusF() = std::move(f); }

Interacao &interacaoJanelas()
{
    static InteracaoMuda muda;
    Interacao *i = interacaoPadrao();
    return i ? *i : muda;
}

} // namespace kemst
