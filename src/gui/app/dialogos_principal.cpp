#include "gui/app/dialogos_principal.h"

#include "storage/auxiliares.h"
#include "storage/configuracoes.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace kemst {

TfrmAviso::TfrmAviso(const QIcon &figura, const QStringList &linhas, QWidget *pai) : QDialog(pai), linhas_(linhas)
{
    setWindowTitle(QStringLiteral("Atenção"));
    setObjectName(QStringLiteral("frmAviso"));
    auto *h = new QHBoxLayout;
    auto *icone = new QLabel(this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icone->setAlignment(Qt::AlignTop);
    h->addWidget(icone);
    auto *v = new QVBoxLayout;
    for (int k = 0; k < linhas.size(); ++k) {
        auto *l = new QLabel(linhas[k], this);
        if (k == 0) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        v->addWidget(l);
        if (k == 2) {
            // the picture of the button to click sits beside the last line
            auto *fim = new QHBoxLayout;
            auto *fig = new QLabel(this);
            fig->setPixmap(figura.pixmap(32, 32));
            fim->addWidget(fig);
            fim->addStretch();
            v->addLayout(fim);
        }
    }
    h->addLayout(v, 1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(ok);
    auto *l = new QVBoxLayout(this);
    l->addLayout(h);
    l->addLayout(b);
}

QStringList linhasPreRequisito(FaltaPreRequisito falta)
{
    const QString l3 = QStringLiteral("ícone na barra de  ferramentas  à  esquerda  na  tela,  após ");
    const QString l4 = QStringLiteral("clique no ícone Novo");
    switch (falta) {
    case FaltaPreRequisito::Declarante:
        return {QStringLiteral("Para digitar uma KEM-ST é necessário informar um Declarante."),
                QStringLiteral("Acesse o menu Cadastros | Declarantes | Novo, ou clique no"), l3, l4};
    case FaltaPreRequisito::ContribuinteMenu:
        return {QStringLiteral("Para digitar uma KEM-ST, primeiro você deve informar  um Contribuinte."),
                QStringLiteral("Acesse o menu  Cadastros | Contribuinte | Novo, ou clique no ícone"), l3, l4};
    case FaltaPreRequisito::ContribuinteBarra:
        return {QStringLiteral("Para digitar uma KEM-ST é necessário informar um Contribuinte."),
                QStringLiteral("Acesse o menu  Cadastros | Contribuinte | Novo, ou clique no"), l3, l4};
    }
    return {};
}

TfrmSobre::TfrmSobre(QWidget *pai) : QDialog(pai)
{
    setWindowTitle(QStringLiteral("Sobre o KEM ST"));
    auto *produto = new QLabel(QStringLiteral("KEM-ST"), this);
    QFont f = produto->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    produto->setFont(f);
    produto->setAlignment(Qt::AlignCenter);
    auto *desc = new QLabel(QStringLiteral("Declaração do ICMS Retido por Substituição Tributária"), this);
    desc->setAlignment(Qt::AlignCenter);
    auto *versao = new QLabel(QStringLiteral("Versão: ") + textoVersao(VersaoPrograma(), 4), this);
    versao->setAlignment(Qt::AlignCenter);
    auto *aviso = new QLabel(QStringLiteral("Este programa é protegido pelas leis de direitos autorais. A reprodução ou "
                                            "distribuição não autorizada deste programa, ou de qualquer parte dele, "
                                            "pode resultar em penalidades civis e criminais."),
                             this);
    aviso->setWordWrap(true);
    // the two web sites are settings; an absent one shows no link
    auto link = [this](const QString &nome) {
        const QString url = LerConfigVazio(QStringLiteral("Sistema"), nome).trimmed();
        auto *l = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()), this);
        l->setOpenExternalLinks(true);
        l->setAlignment(Qt::AlignCenter);
        l->setVisible(!url.isEmpty());
        return l;
    };
    auto *link1 = link(QStringLiteral("SiteFazenda"));
    auto *link2 = link(QStringLiteral("SiteDesenvolvedor"));
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(ok);
    auto *l = new QVBoxLayout(this);
    l->addWidget(produto);
    l->addWidget(desc);
    l->addWidget(versao);
    l->addSpacing(8);
    l->addWidget(aviso);
    l->addWidget(link1);
    l->addWidget(link2);
    l->addLayout(b);
    setMinimumWidth(440);
}

TfrmAtualizado::TfrmAtualizado(QWidget *pai) : QDialog(pai)
{
    setWindowTitle(QStringLiteral("KEM-ST"));
    auto *quadro = new QGroupBox(QStringLiteral(" Atualização Concluída "), this);
    auto *t = new QLabel(QStringLiteral("A KEM-ST foi atualizada para a versão:"), quadro);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    auto *v = new QLabel(textoVersao(VersaoPrograma(), 4), quadro);
    QFont fv = f;
    fv.setPointSize(f.pointSize() * 2);
    v->setFont(fv);
    v->setStyleSheet(QStringLiteral("color: green;"));
    v->setAlignment(Qt::AlignCenter);
    auto *lq = new QVBoxLayout(quadro);
    lq->addWidget(t);
    lq->addWidget(v);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(ok);
    b->addStretch();
    auto *l = new QVBoxLayout(this);
    l->addWidget(quadro);
    l->addLayout(b);
}

} // namespace kemst
