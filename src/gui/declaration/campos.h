#pragma once
// Boxes of the declaration windows: amounts with two decimals (decimal comma, thousands
// points while not being edited) and dates typed as DD/MM/YYYY. Both refuse Enter, "+",
// "-", "e" and "E", and tell when they are left.
#include "dinheiro.h"
#include "registros.h"

#include <QLineEdit>
#include <functional>

class QDialog;
class QGridLayout;
class QWidget;

namespace kemst {

class DeclaracaoAtual;
class TDMKEMST;

class CaixaValor : public QLineEdit {
    Q_OBJECT
public:
    explicit CaixaValor(QWidget *pai = nullptr);

    // The amount shown (0 when empty or unreadable), rounded to two decimals.
    Dinheiro valor() const;
    bool vazia() const { return text().trimmed().isEmpty(); }
    void definirValor(const Dinheiro &v);
    // Read-only boxes show the amount only.
    void somenteLeitura(bool s);

signals:
    void saiu();

protected:
    void focusInEvent(QFocusEvent *ev) override;
    void focusOutEvent(QFocusEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;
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
// Keeps only characters an amount may have.

// The read-only block of the annex windows: taxpayer's name, registration, state,
// month, year and period of the current declaration.
QWidget *blocoIdentificacao(const DeclaracaoAtual &atual, QWidget *pai);

// Printing of declarations and of the error report: until the reports are plugged in,
// the calls reach these hooks (none set: nothing happens).
struct GanchosImpressaoDeclaracao {
    // Composite report of each declaration (preview when previa).
    std::function<void(TDMKEMST &, const QVector<ChaveDeclaracao> &, bool previa)> declaracoes;
    // The error report of the inconsistency store.
    std::function<void(bool previa)> inconsistencias;
};
GanchosImpressaoDeclaracao &ganchosImpressaoDeclaracao();

} // namespace kemst
