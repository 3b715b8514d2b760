#pragma once
// Message boxes for the core's questions and messages.
#include "storage/interacao.h"

class QWidget;

namespace kemst {

class InteracaoGui : public Interacao {
public:
    explicit InteracaoGui(QWidget *pai = nullptr) : pai_(pai) {}
    void definirPai(QWidget *pai) { pai_ = pai; }
    void mensagem(const QString &titulo, const QString &texto, Icone icone) override;
    bool pergunta(const QString &titulo, const QString &texto, Icone icone) override;
    bool perguntaNao(const QString &titulo, const QString &texto, Icone icone) override;

private:
    bool perguntar(const QString &titulo, const QString &texto, Icone icone, bool naoPreselecionado);

    QWidget *pai_;
};

// Keeps the window and the widget that have the keyboard focus before a modal window
// opens, and gives the focus back to them when it closes (without a window manager
// nobody else does).
class DevolverFoco {
public:
    DevolverFoco();
    ~DevolverFoco();

private:
    struct Dados;
    Dados *d_;
};

// Message texts use "\r" for line breaks; on screen they become new lines.
QString textoParaTela(const QString &texto);

} // namespace kemst
