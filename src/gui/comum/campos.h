#pragma once
// Boxes of the declaration windows: amounts with two decimals (decimal comma, thousands
// points while not being edited) and dates typed as DD/MM/YYYY. Both refuse Enter, "+",
// "-", "e" and "E", and tell when they are left.
#include "storage/dinheiro.h"
#include "storage/registros.h"

#include <QLineEdit>
#include <functional>
#include <optional>
#include <stdexcept>

class QDialog;
class QGridLayout;
class QPushButton;
class QValidator;
class QWidget;

namespace kemst {

class DeclaracaoAtual;
class TDMKEMST;

// An amount as typed: the point separates thousands (groups of three digits), the comma
// the decimals (at most two). Anything else cannot be read: no amount.
std::optional<Dinheiro> lerValorDigitado(const QString &texto);
// What the amount boxes let be typed (digits, points, one comma, two decimals).
QValidator *validadorValor(QObject *pai);
// The warning for an amount that cannot be read.
QString mensagemValorIlegivel(const QString &campo, const QString &texto);

class CaixaValor : public QLineEdit {
    Q_OBJECT
public:
    explicit CaixaValor(QWidget *pai = nullptr);

    // The amount shown (0 when empty or unreadable), rounded to two decimals.
    Dinheiro valor() const;
    bool vazia() const { return text().trimmed().isEmpty(); }
    // Empty, or an amount that can be read.
    bool legivel() const { return vazia() || lerValorDigitado(text()).has_value(); }
    // The field's name in the warning about an unreadable amount.
    void definirNomeCampo(const QString &nome) { nome_ = nome; }
    const QString &nomeCampo() const { return nome_; }
    void definirValor(const Dinheiro &v);
    // Read-only boxes show the amount only.
    void somenteLeitura(bool s);

signals:
    void saiu();

protected:
    void focusInEvent(QFocusEvent *ev) override;
    void focusOutEvent(QFocusEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;

private:
    QString nome_;
};

class CaixaData : public QLineEdit {
    Q_OBJECT
public:
    explicit CaixaData(QWidget *pai = nullptr);
    // DDMMYYYY as stored ("" when blank).
    QString armazenada() const;
    void definirArmazenada(const QString &ddmmaaaa);

signals:
    void saiu();

protected:
    void focusOutEvent(QFocusEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;
};

// "+", "-", "e", "E" (and Enter, for the boxes that refuse it).
bool teclaRecusada(const QString &texto);


// The text of an error for its message box: a database error gives the database's
// message, the registration checker its own.
QString textoDaExcecao(const std::exception &erro);

// Enter on the focused button clicks it, as Space does.
void enterClicaBotao(QPushButton *botao);
// Focus put on a button by the program shows the focus frame, as with Tab.
void focarBotao(QWidget *botao);

// The read-only block of the annex windows: taxpayer's name, registration, state,
// month, year and period of the current declaration.
QWidget *blocoIdentificacao(const DeclaracaoAtual &atual, QWidget *pai);

} // namespace kemst
