#pragma once
// The filter options shared by the declaration commands.
#include "transmission/lista_guias.h"

#include <CLI/CLI.hpp>
#include <QJsonObject>
#include <QString>
#include <string>

namespace kemst::cli {

struct OpcoesFiltro {
    std::string uf, ie, cnpj, periodo, retificadas = "todas", geradas = "todas", semMovimento = "todas";
    int ano = 0, mesDe = 0, mesAte = 0;

    void registrar(CLI::App *cmd, bool situacoes);
    // Fills the filter; false (with the reason on standard error) when an option is wrong.
    bool montar(FiltroGuias &f) const;
};

QString linhaDaLista(const EntradaGuia &e);
// The same facts for --json: key, date of generation (DD/MM/AAAA or null) and the marks.
QJsonObject entradaJson(const EntradaGuia &e);

} // namespace kemst::cli
