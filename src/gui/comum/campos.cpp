#include "gui/comum/campos.h"

#include "gui/comum/caixas.h"
#include "declaration/declaracao_atual.h"
#include "declaration/datas.h"
#include "storage/firebird.h"
#include "comum/identificadores.h"
#include "storage/interacao.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace kemst {

bool teclaRecusada(const QString &texto)
{
    return texto == u"+" || texto == u"-" || texto == u"e" || texto == u"E";
}

std::optional<Dinheiro> lerValorDigitado(const QString &texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (QChar c : t)
        if ((c < u'0' || c > u'9') && c != u'.' && c != u',')
            return std::nullopt;
    const int virgula = t.indexOf(u',');
    if (t.count(u',') > 1 || (virgula >= 0 && (t.indexOf(u'.', virgula) >= 0 || t.size() - virgula - 1 > 2)))
        return std::nullopt;
    const QString inteira = virgula < 0 ? t : t.left(virgula);
    if (inteira.contains(u'.')) {
        // thousands points: groups of three after a first group of one to three digits
        const QStringList grupos = inteira.split(u'.');
        if (grupos[0].isEmpty() || grupos[0].size() > 3)
            return std::nullopt;
        for (int k = 1; k < grupos.size(); ++k)
            if (grupos[k].size() != 3)
                return std::nullopt;
    }
    if (virgula < 0)
        t += u',';
    const auto v = Dinheiro::deTexto(t);
    if (!v || v->negativo())
        return std::nullopt;
    return Dinheiro::deCentavos(v->centavosArredondados());
}

QValidator *validadorValor(QObject *pai)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*(,[0-9]{0,2})?")), pai);
}

QString mensagemValorIlegivel(const QString &campo, const QString &texto)
{
    return (campo.isEmpty() ? QStringLiteral("O valor \"") : QStringLiteral("O valor do campo ") + campo + QStringLiteral(", \""))
           + texto.trimmed()
           + QStringLiteral("\", não é um valor válido.\rUse o ponto para separar os milhares e a vírgula para os centavos "
                            "(por exemplo 1.234,56).\rVerifique e tente novamente.");
}

QString textoDaExcecao(const std::exception &erro)
{
    if (auto *b = dynamic_cast<const banco::ErroBanco *>(&erro))
        return b->texto();
    if (auto *c = dynamic_cast<const ErroCargaInscricao *>(&erro))
        return c->mensagem();
    return QString::fromUtf8(erro.what());
}

namespace {

class FiltroEnter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(ev);
            auto *b = qobject_cast<QPushButton *>(obj);
            if (b && b->isEnabled() && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                && !(k->modifiers() & ~Qt::KeypadModifier)) {
                b->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

void enterClicaBotao(QPushButton *botao) { botao->installEventFilter(new FiltroEnter(botao)); }

void focarBotao(QWidget *botao)
{
    if (!botao)
        return;
    botao->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    botao->setFocus(Qt::TabFocusReason);
}

// ------------------------------------------------------------------ amounts

CaixaValor::CaixaValor(QWidget *pai) : QLineEdit(pai)
{
    setMaxLength(15);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(validadorValor(this));
    setText(QStringLiteral("0,00"));
}

Dinheiro CaixaValor::valor() const { return lerValorDigitado(text()).value_or(Dinheiro()); }

void CaixaValor::definirValor(const Dinheiro &v)
{
    const Dinheiro d = Dinheiro::deCentavos(v.centavosArredondados());
    setText(hasFocus() && !isReadOnly() ? d.paraEdicao() : d.formatado());
}

void CaixaValor::somenteLeitura(bool s)
{
    setReadOnly(s);
    setFocusPolicy(s ? Qt::NoFocus : Qt::StrongFocus);
    QPalette p = palette();
    p.setColor(QPalette::Base, s ? p.color(QPalette::Window) : QColor(Qt::white));
    setPalette(p);
}

void CaixaValor::focusInEvent(QFocusEvent *ev)
{
    if (!isReadOnly() && !vazia() && legivel())
        setText(valor().paraEdicao());
    QLineEdit::focusInEvent(ev);
    if (!isReadOnly())
        selectAll();
}

void CaixaValor::focusOutEvent(QFocusEvent *ev)
{
    QLineEdit::focusOutEvent(ev);
    // another window (a message box) taking the focus is not leaving the box
    if (ev->reason() == Qt::ActiveWindowFocusReason || ev->reason() == Qt::PopupFocusReason || isReadOnly())
        return;
    if (!legivel()) {
        // refused, never guessed: the text stays for the user to mend
        static bool avisando = false;
        if (avisando)
            return;
        avisando = true;
        interacaoJanelas().aviso(QStringLiteral("Atenção"), mensagemValorIlegivel(nome_, text()));
        setFocus();
        selectAll();
        avisando = false;
        return;
    }
    // an empty box is left as "0,00"; the amount is shown with thousands points
    setText(valor().formatado());
    emit saiu();
}

void CaixaValor::keyPressEvent(QKeyEvent *ev)
{
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter || teclaRecusada(ev->text())) {
        ev->ignore();
        return;
    }
    QLineEdit::keyPressEvent(ev);
}

// ------------------------------------------------------------------ dates

CaixaData::CaixaData(QWidget *pai) : QLineEdit(pai)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
}

QString CaixaData::armazenada() const
{
    QString t = text();
    t.replace(u'_', u' ');
    return dataDigitadaParaTexto(t);
}

void CaixaData::definirArmazenada(const QString &ddmmaaaa)
{
    setText(ddmmaaaa.trimmed().isEmpty() ? QString() : textoParaDataExibida(ddmmaaaa));
}

void CaixaData::focusOutEvent(QFocusEvent *ev)
{
    QLineEdit::focusOutEvent(ev);
    // another window (a message box) taking the focus is not leaving the box
    if (ev->reason() == Qt::ActiveWindowFocusReason || ev->reason() == Qt::PopupFocusReason)
        return;
    emit saiu();
}

void CaixaData::keyPressEvent(QKeyEvent *ev)
{
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter || teclaRecusada(ev->text())) {
        ev->ignore();
        return;
    }
    QLineEdit::keyPressEvent(ev);
}

// ------------------------------------------------------------------ header of the annexes

QWidget *blocoIdentificacao(const DeclaracaoAtual &atual, QWidget *pai)
{
    auto *w = new QWidget(pai);
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    auto campo = [w](const QString &texto, const QString &nome) {
        auto *e = caixaLeitura(w, nome);
        e->setText(texto);
        return e;
    };
    const ChaveDeclaracao &c = atual.chave();
    g->addWidget(new QLabel(QStringLiteral("Contribuinte:"), w), 0, 0);
    g->addWidget(campo(atual.contribuinte.nome, QStringLiteral("edtNome")), 0, 1, 1, 9);
    g->addWidget(new QLabel(QStringLiteral("Inscrição Estadual:"), w), 1, 0);
    auto *ie = campo(c.gcgcte, QStringLiteral("edtIE"));
    // the whole registration (up to 14 digits) stays readable in the narrowest annex window
    ie->setMinimumWidth(ie->fontMetrics().horizontalAdvance(QStringLiteral("99999999999999")) + 16);
    g->addWidget(ie, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("UF:"), w), 1, 2);
    auto *uf = campo(atual.ufCalc(), QStringLiteral("edtUF"));
    uf->setMaximumWidth(50);
    g->addWidget(uf, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Mês:"), w), 1, 4);
    auto *mes = campo(QString::number(c.gmes).rightJustified(2, u'0'), QStringLiteral("edtMes"));
    mes->setMaximumWidth(50);
    g->addWidget(mes, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Ano:"), w), 1, 6);
    auto *ano = campo(QString::number(c.gano), QStringLiteral("edtAno"));
    ano->setMaximumWidth(70);
    g->addWidget(ano, 1, 7);
    g->addWidget(new QLabel(QStringLiteral("Período:"), w), 1, 8);
    auto *per = campo(atual.periodoCalc(), QStringLiteral("edtPeriodo"));
    per->setMaximumWidth(90);
    g->addWidget(per, 1, 9);
    g->setColumnStretch(1, 1);
    return w;
}

} // namespace kemst
