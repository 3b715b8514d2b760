/*
 * Collects the favoured state, the registration and the period of a new declaration, and opens the
 * editor on a new or an existing declaration. The dialog owns a DeclaracaoAtual from the start.
 * "&OK" hands the four combo texts to CriarDeclaracao, which fills that object. NovaDeclaracao
 * then takes it out with tomarDeclaracao once the dialog is gone and opens TfrmKemKemI3 on it.
 * AbrirDeclaracao loads a declaration by its key instead, and can start the editor at a finding. A
 * banco::ErroBanco thrown while filling the lists, during the modal run or while opening is shown
 * as an error box.
 */
#include "gui/declaration/nova_declaracao_janela.h"

#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "storage/dmkemst.h"
#include "storage/firebird.h"
#include "gui/declaration/editor_declaracao.h"
#include "gui/validation/visualizador_erros.h"
#include "declaration/nova_declaracao.h"
#include "storage/transacao.h"
#include "storage/mensagens_banco.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kemst {

// atual_ exists before "&OK" so that CriarDeclaracao has an object to fill; the dialog keeps
// ownership until tomarDeclaracao moves it out.
TfrmKemKemI2::TfrmKemKemI2(TDMKEMST &dm, QWidget *pai) : QDialog(pai), dm_(dm), atual_(std::make_unique<DeclaracaoAtual>(dm))
{
    setWindowTitle(QStringLiteral("KEM-ST"));
    setObjectName(QStringLiteral("frmKemKemI2"));
    auto *l = new QVBoxLayout(this);
    auto *g = new QGroupBox(QStringLiteral(" Identificação "), this);
    auto *gl = new QGridLayout(g);
    uf_ = new QComboBox(g);
    uf_->setObjectName(QStringLiteral("cmbUF"));
    ie_ = new QComboBox(g);
    ie_->setObjectName(QStringLiteral("cmbIE"));
    ie_->setMinimumWidth(170);
    // The registration box stays disabled until a state is chosen, because escolherUF is what
    // fills and enables it.
    ie_->setEnabled(false);
    mes_ = new QComboBox(g);
    mes_->setObjectName(QStringLiteral("cmbMes"));
    ano_ = new QComboBox(g);
    ano_->setObjectName(QStringLiteral("cmbAno"));
    gl->addWidget(new QLabel(QStringLiteral("UF Favorecida"), g), 0, 0);
    gl->addWidget(uf_, 1, 0);
    gl->addWidget(new QLabel(QStringLiteral("Inscrição Estadual na UF Favorecida"), g), 0, 1, 1, 2);
    gl->addWidget(ie_, 1, 1, 1, 2);
    gl->addWidget(new QLabel(QStringLiteral("Período de Referência"), g), 2, 0, 1, 2);
    auto *lp = new QHBoxLayout;
    lp->addWidget(mes_);
    lp->addWidget(new QLabel(QStringLiteral("/"), g));
    lp->addWidget(ano_);
    lp->addStretch();
    gl->addLayout(lp, 3, 0, 1, 3);
    l->addWidget(g);

    auto *lb = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    lb->addStretch();
    lb->addWidget(ok);
    lb->addWidget(cancelar);
    l->addLayout(lb);
    connect(ok, &QPushButton::clicked, this, &TfrmKemKemI2::btnOKClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // activated is emitted only when the user picks an item, so setting the index in code below
    // does not run escolherUF.
    connect(uf_, &QComboBox::activated, this, &TfrmKemKemI2::escolherUF);

    // If reading the states fails, the dialog still opens with an empty state box after the error
    // is shown.
    try {
        uf_->addItems(ufsComContribuinte(dm_));
    } catch (const banco::ErroBanco &e) {
        interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
    }
    // With index -1 nothing is preselected, so the user has to choose every field.
    uf_->setCurrentIndex(-1);
    // The months go in as two-digit texts, for example m = 3 gives "03"; CriarDeclaracao receives
    // that text.
    for (int m = 1; m <= 12; ++m)
        mes_->addItem(QString::number(m).rightJustified(2, u'0'));
    mes_->setCurrentIndex(-1);
    ano_->addItems(anosDoPeriodo());
    ano_->setCurrentIndex(-1);
}

void TfrmKemKemI2::escolherUF(int indice)
{
    // With indice below zero the box is left empty but still enabled.
    ie_->clear();
    if (indice >= 0)
        ie_->addItems(inscricoesDaUF(dm_, uf_->itemText(indice)));
    ie_->setCurrentIndex(-1);
    ie_->setEnabled(true);
}

void TfrmKemKemI2::btnOKClick()
{
    // The texts are passed as shown and are empty for any box the user never chose.
    const EscolhaNovaDeclaracao e{uf_->currentText(), ie_->currentText(), mes_->currentText(), ano_->currentText()};
    const auto falha = CriarDeclaracao(dm_, interacaoJanelas(), e, *atual_);
    // On a failure the message is shown and the focus goes to the field the failure names; the
    // dialog stays open for another try.
    if (falha) {
        falha->mostrar(interacaoJanelas());
        switch (falha->campo) {
        case CampoNovaDeclaracao::Mes: mes_->setFocus(); break;
        case CampoNovaDeclaracao::Ano: ano_->setFocus(); break;
        case CampoNovaDeclaracao::UF: uf_->setFocus(); break;
        case CampoNovaDeclaracao::Inscricao: ie_->setFocus(); break;
        }
        return;
    }
    // Only after this does criada() return the object, and NovaDeclaracao opens the editor only
    // when it is set.
    criada_ = true;
    accept();
}

void NovaDeclaracao(TDMKEMST &dm, QWidget *pai)
{
    // Declared outside the block so that the declaration outlives the dialog, which is destroyed
    // at the closing brace before the editor opens.
    std::unique_ptr<DeclaracaoAtual> atual;
    {
        TfrmKemKemI2 d(dm, pai);
        try {
            // A database error raised while the dialog runs ends the whole flow: it is shown,
            // desfazerTransacao is called on the data module and no editor opens.
            if (exibirModal(d) != QDialog::Accepted || !d.criada())
                return;
        } catch (const banco::ErroBanco &e) {
            interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
            desfazerTransacao(dm, &interacaoJanelas());
            return;
        }
        // Moves ownership out of the dialog; after this the dialog no longer holds the
        // declaration.
        atual = d.tomarDeclaracao();
    }
    // The declaration lists are told of the new row before the editor opens, not after it closes.
    dm.avisarListas(ListaDeclaracoes);
    TfrmKemKemI3 editor(*atual, false, pai);
    // The editor's ec87 box and the data's ec87 value are both set to "N" so that they agree when
    // a new declaration opens.
    editor.ec87()->setChecked(false);
    atual->dados.ec87 = QStringLiteral("N");
    definirJanelaAtiva(&editor);
    exibirModal(editor);
    definirJanelaAtiva(nullptr);
}

void AbrirDeclaracao(TDMKEMST &dm, const ChaveDeclaracao &chave, QWidget *pai, int codigo, const QString &adicional)
{
    DeclaracaoAtual atual(dm);
    // carregar returns false when the key finds nothing, so the user gets a warning and no editor
    // opens.
    if (!atual.carregar(chave)) {
        interacaoJanelas().aviso(QStringLiteral("Atenção"),
                                 QStringLiteral("KEM-ST não encontrada. Pode ter sido excluída por outra máquina da Rede.     \r\r"));
        return;
    }
    atual.carregarCreditoAnterior();
    // The contributor is replaced only when contSelect finds one; otherwise whatever carregar left
    // stays in place.
    if (auto c = dm.contSelect(chave.guf, chave.gcgcte))
        atual.contribuinte = *c;
    mensagemStatus(QString());
    TfrmKemKemI3 editor(atual, true, pai);
    // A code of zero or less opens the editor at its usual start.
    if (codigo > 0)
        editor.irParaAchado(codigo, adicional);
    definirJanelaAtiva(&editor);
    exibirModal(editor);
    definirJanelaAtiva(nullptr);
}

void abrirAchadoNaDeclaracao(const ChaveDeclaracao &chave, int codigo, const QString &adicional)
{
    TDMKEMST *dm = DMKEMST();
    // Without a data module the double click does nothing.
    if (!dm)
        return;
    // The editor opens over the findings viewer when one exists, and otherwise over the active
    // window.
    QWidget *sobre = TfrmVErrosC1::existente() ? static_cast<QWidget *>(TfrmVErrosC1::existente())
                                               : QApplication::activeWindow();
    try {
        AbrirDeclaracao(*dm, chave, sobre, codigo, adicional);
    } catch (const banco::ErroBanco &e) {
        interacaoJanelas().erro(QStringLiteral("Erro"), QStringLiteral("Impossível completar a Transação: \r\r") + e.texto());
    }
}

} // namespace kemst
