#pragma once
// Where the editor shows what a finding is about: the page, the field (or button) and,
// for findings of an annex, that annex and the line the finding names.
#include <QString>

namespace kemst {

struct DestinoAchado {
    enum Pagina { Identificacao, Valores, Complemento, EC87 };
    Pagina pagina = Identificacao;
    QString campo; // object name of the editor's field or button; empty: the page only
    int anexo = 0; // 1, 2, 3: that annex's window; 4: the EC 87/15 annex
    QString inscricaoLinha; // the registration of the annex line the finding names
};

// codigo: the finding's code; adicional: its stored complement (the registration of the
// annex line for 404, 504 and 601).
DestinoAchado destinoDoAchado(int codigo, const QString &adicional = QString());

} // namespace kemst
