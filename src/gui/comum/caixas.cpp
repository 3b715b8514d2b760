#include "gui/comum/caixas.h"

#include "storage/configuracoes.h"
#include "comum/falha_entrada.h"
#include "storage/interacao.h"
#include "gui/comum/interacao_gui.h"

#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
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

QString formatarDigitos(const QString &d, FormatoDigitos formato)
{
    switch (formato) {
    case FormatoDigitos::CNPJ:
        if (d.size() == 14)
            return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
        break;
    case FormatoDigitos::CPF:
        if (d.size() == 11)
            return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
        break;
    case FormatoDigitos::CEP:
        if (d.size() == 8)
            return d.left(5) + u'-' + d.mid(5);
        break;
    case FormatoDigitos::Telefone:
        if (d.size() == 8 || d.size() == 9)
            return d.left(d.size() - 4) + u'-' + d.right(4);
        break;
    case FormatoDigitos::Nenhum: break;
    }
    return d;
}

namespace {

class CaixaDigitosFiltro : public QObject {
public:
    CaixaDigitosFiltro(QLineEdit *caixa, int maximo, FormatoDigitos formato)
        : QObject(caixa), caixa_(caixa), maximo_(maximo), formato_(formato)
    {
        connect(caixa, &QLineEdit::textChanged, this, [this] { ajustar(); });
        caixa->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *ev) override
    {
        if (ev->type() == QEvent::FocusIn || ev->type() == QEvent::FocusOut)
            ajustar(ev->type() == QEvent::FocusIn);
        return false;
    }

private:
    void ajustar() { ajustar(caixa_->hasFocus()); }
    void ajustar(bool digitando)
    {
        const QString t = caixa_->text();
        const QString d = somenteDigitos(t).left(maximo_);
        const QString alvo = digitando ? d : formatarDigitos(d, formato_);
        if (alvo == t)
            return;
        const int pos = caixa_->cursorPosition();
        const int tirados = int(t.size() - alvo.size());
        caixa_->setText(alvo);
        caixa_->setCursorPosition(digitando ? std::max(0, pos - tirados) : int(alvo.size()));
    }

    QLineEdit *caixa_;
    int maximo_;
    FormatoDigitos formato_;
};

} // namespace

void caixaDigitos(QLineEdit *caixa, int maximo, FormatoDigitos formato)
{
    // room for the punctuation of a pasted or formatted number
    caixa->setMaxLength(formato == FormatoDigitos::Nenhum ? maximo : maximo + 4);
    new CaixaDigitosFiltro(caixa, maximo, formato);
}

QLineEdit *caixaLeitura(QWidget *pai, const QString &nome, FormaLeitura forma)
{
    auto *e = new QLineEdit(pai);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setObjectName(nome);
    if (forma == FormaLeitura::Valor) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setFixedWidth(140);
    }
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
    return e;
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
    DevolverFoco devolver;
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
