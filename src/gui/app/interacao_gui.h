#pragma once
// Message boxes for the core's questions and messages.
#include "interacao.h"

class QWidget;

namespace kemst {

class InteracaoGui : public Interacao {
public:
    explicit InteracaoGui(QWidget *pai = nullptr) : pai_(pai) {}
    void definirPai(QWidget *pai) { pai_ = pai; }
    void mensagem(const QString &titulo, const QString &texto, Icone icone) override;
    bool pergunta(const QString &titulo, const QString &texto, Icone icone) override;

private:
    QWidget *pai_;
};

// Message texts use "\r" for line breaks; on screen they become new lines.
QString textoParaTela(const QString &texto);

} // namespace kemst
