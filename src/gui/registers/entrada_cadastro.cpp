/*
 * Builds the shared shell of an entry dialog and runs its save and close lifecycle. A subclass
 * creates its fields inside grupo(), lays them out on grade() with rotulo() and par(), then calls
 * montar() with the tab order and definirChaves() with the key fields, and it supplies gravar()
 * and novo(). The save buttons call gravar() and, on success, stay in change mode, empty the entry
 * for a new row, or close. Change detection compares the texts on screen with a snapshot taken by
 * marcarSemAlteracoes(). Every close goes through done(), which tells the register's list to
 * reload.
 */
#include "gui/registers/entrada_cadastro.h"

#include "gui/comum/caixas.h"
#include "storage/dmkemst.h"
#include "storage/transacao.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kemst {

JanelaEntrada::JanelaEntrada(TDMKEMST &dm, const QString &grupo, int lista, QWidget *pai)
    : QDialog(pai), dm_(dm), lista_(lista)
{
    setWindowTitle(QStringLiteral("Cadastros"));
    marcarJanelaDeEdicao(this);
    // The dialog makes itself the active window. done() and the destructor clear that only while
    // it is still this one.
    definirJanelaAtiva(this);

    grupo_ = new QGroupBox(grupo, this);
    grade_ = new QGridLayout(grupo_);
    grade_->setHorizontalSpacing(8);
    grade_->setVerticalSpacing(8);
}

JanelaEntrada::~JanelaEntrada()
{
    // Covers a dialog destroyed without passing through done(). The check leaves alone any other
    // window that became active in the meantime.
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
}

QLabel *JanelaEntrada::rotulo(const QString &texto, QWidget *campo) const
{
    auto *l = new QLabel(texto, grupo_);
    l->setBuddy(campo);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The width of the digit '9' times n, plus a fixed 16. For example, with a 7-pixel '9', n = 6
// gives 7 * 6 + 16 = 58 pixels.
int JanelaEntrada::larguraCaracteres(int n) const { return fontMetrics().horizontalAdvance(QLatin1Char('9')) * n + 16; }

QHBoxLayout *JanelaEntrada::par(QWidget *a, QWidget *b)
{
    auto *h = new QHBoxLayout;
    h->setSpacing(4);
    h->addWidget(a);
    h->addWidget(b);
    h->addStretch();
    return h;
}

void JanelaEntrada::montar(const QList<QWidget *> &ordem)
{
    auto *bSalvar = new QPushButton(QStringLiteral("&Salvar"), this);
    auto *bNovo = new QPushButton(QStringLiteral("Salvar e &Novo"), this);
    auto *bSair = new QPushButton(QStringLiteral("Sai&r "), this);
    auto *bCancelar = new QPushButton(QStringLiteral("&Cancelar  "), this);
    bSalvar->setObjectName(QStringLiteral("btnSalvar"));
    bNovo->setObjectName(QStringLiteral("btnSalvarNovo"));
    bSair->setObjectName(QStringLiteral("btnSair"));
    bCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // With auto-default off, no button becomes the default when it takes focus, so pressing Enter
    // in a field presses none of them.
    for (auto *b : {bSalvar, bNovo, bSair, bCancelar})
        b->setAutoDefault(false);
    connect(bSalvar, &QPushButton::clicked, this, &JanelaEntrada::salvar);
    connect(bNovo, &QPushButton::clicked, this, &JanelaEntrada::salvarENovo);
    connect(bSair, &QPushButton::clicked, this, &JanelaEntrada::salvarESair);
    connect(bCancelar, &QPushButton::clicked, this, &JanelaEntrada::cancelar);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bSalvar);
    botoes->addWidget(bNovo);
    botoes->addWidget(bSair);
    botoes->addWidget(bCancelar);

    auto *l = new QVBoxLayout(this);
    l->addWidget(grupo_);
    l->addLayout(botoes);

    // Chains each field to the next: for [a, b, c] this sets a→b and b→c, then the last field
    // leads to Salvar. An empty list sets nothing.
    for (qsizetype k = 1; k < ordem.size(); ++k)
        setTabOrder(ordem[k - 1], ordem[k]);
    if (!ordem.isEmpty())
        setTabOrder(ordem.last(), bSalvar);
}

void JanelaEntrada::definirChaves(const QList<QWidget *> &chaves, QWidget *primeiroEmAlteracao)
{
    chaves_ = chaves;
    primeiroEmAlteracao_ = primeiroEmAlteracao;
}

void JanelaEntrada::modoNovo()
{
    alteracao_ = false;
    for (QWidget *w : chaves_)
        w->setEnabled(true);
}

void JanelaEntrada::modoAlteracao()
{
    alteracao_ = true;
    for (QWidget *w : chaves_)
        w->setEnabled(false);
    // primeiroEmAlteracao_ is dereferenced without a check, so definirChaves() must have run
    // before this.
    primeiroEmAlteracao_->setFocus();
}

void JanelaEntrada::salvar()
{
    if (gravar()) {
        // After a successful write the entry holds an existing row, so its key fields are locked.
        // The snapshot is then retaken so that a later cancel does not ask.
        modoAlteracao();
        marcarSemAlteracoes();
    }
}

void JanelaEntrada::salvarENovo()
{
    if (gravar())
        novo();
}

void JanelaEntrada::salvarESair()
{
    if (gravar())
        accept();
}

void JanelaEntrada::cancelar() { reject(); }

QStringList JanelaEntrada::valoresNaTela() const
{
    QStringList v;
    // Line edits come first, then combo boxes, each in the order findChildren gives. The
    // comparison in haAlteracoes holds only because both snapshots are gathered this same way.
    for (const QLineEdit *e : grupo_->findChildren<QLineEdit *>())
        v << e->text();
    for (const QComboBox *c : grupo_->findChildren<QComboBox *>())
        v << c->currentText();
    return v;
}

void JanelaEntrada::marcarSemAlteracoes() { valoresGravados_ = valoresNaTela(); }

// Until marcarSemAlteracoes() first runs, the stored snapshot is empty, so with any field present
// this reports a change.
bool JanelaEntrada::haAlteracoes() const { return valoresNaTela() != valoresGravados_; }

void JanelaEntrada::reject()
{
    // Esc, "Cancelar" and the window's close button all come here: what was typed and not
    // written is only thrown away when the user says so
    if (haAlteracoes()
        && !interacaoJanelas().perguntaNao(QStringLiteral("Confirmação"),
                                           QStringLiteral("Os dados digitados ainda não foram salvos.\r\r"
                                                          "Deseja sair e descartar as alterações?")))
        return;
    // The data module's transaction is rolled back before closing, so that the list told in done()
    // reloads without the discarded writes.
    desfazerTransacao(dm_, &interacaoJanelas());
    QDialog::reject();
}

void JanelaEntrada::done(int r)
{
    // Runs for accept and reject alike, once the dialog's result is set.
    QDialog::done(r);
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
    // lista_ is the ListasAlteradas bit the subclass passed in, so that register's list is asked
    // to reload.
    dm_.avisarListas(lista_);
}

} // namespace kemst
