/*
 * Qt message boxes behind the Interacao interface. Each call builds a modal QMessageBox, parented
 * to pai_ or else to the active window, and turns the text's \r breaks into new lines with
 * textoParaTela. The box runs under a DevolverFoco, so focus goes back where it was once the box
 * closes.
 */
#include "gui/comum/interacao_gui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace kemst {

namespace {

// Maps the core's Icone values to QMessageBox icons; Nenhum and any unlisted value give no icon.
QMessageBox::Icon icone(Icone i)
{
    switch (i) {
    case Icone::Aviso: return QMessageBox::Warning;
    case Icone::Erro: return QMessageBox::Critical;
    case Icone::Informacao: return QMessageBox::Information;
    case Icone::Pergunta: return QMessageBox::Question;
    case Icone::Nenhum: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

struct DevolverFoco::Dados {
    QPointer<QWidget> janela;
    QPointer<QWidget> foco;
};

// Captures the active window and the focused widget when constructed. QPointer turns them null if
// they are deleted while the modal window runs.
DevolverFoco::DevolverFoco() : d_(new Dados{QApplication::activeWindow(), QApplication::focusWidget()}) {}

DevolverFoco::~DevolverFoco()
{
    // Focus is given back only to a widget inside the saved window, and only when the focus is not
    // already somewhere in that window.
    if (d_->janela && d_->janela->isVisible()) {
        d_->janela->activateWindow();
        if (d_->foco && d_->foco->window() == d_->janela && !d_->janela->isAncestorOf(QApplication::focusWidget()))
            d_->foco->setFocus(Qt::ActiveWindowFocusReason);
    }
    delete d_;
}

QString textoParaTela(const QString &texto)
{
    QString t = texto;
    // Pairs go first, so "a\r\nb" gives one new line, not two; the lone \r left over then become
    // \n.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

void InteracaoGui::mensagem(const QString &titulo, const QString &texto, Icone i)
{
    QMessageBox box(icone(i), titulo.isEmpty() ? QApplication::applicationName() : titulo, textoParaTela(texto),
                    QMessageBox::Ok, pai_ ? pai_ : QApplication::activeWindow());
    // Declared after box, so it captures the caller's window before the box is shown and is
    // destroyed first, restoring focus right after exec returns.
    DevolverFoco devolver;
    box.exec();
}

bool InteracaoGui::perguntar(const QString &titulo, const QString &texto, Icone i, bool naoPreselecionado)
{
    QMessageBox box(icone(i), titulo, textoParaTela(texto), QMessageBox::Yes | QMessageBox::No,
                    pai_ ? pai_ : QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    // naoPreselecionado makes No the default button, so Enter answers No.
    box.setDefaultButton(naoPreselecionado ? QMessageBox::No : QMessageBox::Yes);
    DevolverFoco devolver;
    return box.exec() == QMessageBox::Yes;
}

bool InteracaoGui::pergunta(const QString &titulo, const QString &texto, Icone i) { return perguntar(titulo, texto, i, false); }

bool InteracaoGui::perguntaNao(const QString &titulo, const QString &texto, Icone i)
{
    return perguntar(titulo, texto, i, true);
}

} // namespace kemst
