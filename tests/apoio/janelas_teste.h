#pragma once
// The set-up every window test shares, over whatever base its fixture has: the regional
// formats accepted, no update pending, and every modal dialog recorded by class name and
// answered by the test's handlers in turn (respostaPadrao when none is left).
#include "gui/app/regional.h"
#include "gui/comum/caixas.h"
#include "storage/configuracoes.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

namespace kemst::teste {

class JanelasTeste {
protected:
    // From the fixture's SetUp, after its base's (the settings file must be the test's).
    void prepararJanelas(bool atualizacaoPendente = false)
    {
        CriarConfig(QStringLiteral("Sistema"), QStringLiteral("Regional"), QStringLiteral("pt_BR"));
        aplicarRegionalGravado();
        if (!atualizacaoPendente)
            CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("Atualizou"), QStringLiteral("-1"));
        definirExibidorModal([this](QDialog &d) {
            dialogos << QString::fromLatin1(d.metaObject()->className());
            if (aoExibir)
                aoExibir(d);
            if (manipuladores.empty())
                return respostaPadrao;
            auto f = std::move(manipuladores.front());
            manipuladores.pop_front();
            d.show();
            const int r = f(d);
            d.hide();
            return r;
        });
    }
    // From the fixture's TearDown, before its base's.
    void encerrarJanelas() { definirExibidorModal({}); }

    QStringList dialogos;
    // Sees every dialog before it is answered (to note what it shows).
    std::function<void(QDialog &)> aoExibir;
    // Answer the next dialogs, one each, with their result.
    std::deque<std::function<int(QDialog &)>> manipuladores;
    int respostaPadrao = QDialog::Rejected;
};

} // namespace kemst::teste
