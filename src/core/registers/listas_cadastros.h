#pragma once
// What the taxpayer and declarer lists show and how they order their rows.
#include "storage/registros.h"

#include <QStringList>
#include <QVector>

namespace kemst {

// Taxpayer list columns: "UF Fav.", "Inscrição Estadual", "Razão Social", "CNPJ".
enum ColunaContribuinte { ColUFFav = 0, ColCGCTE, ColRazaoSocial, ColCNPJ };
QStringList colunasContribuintes();
QString textoContribuinte(const Contribuinte &c, int coluna);
// Orders by favoured state code, registration read as a number, name (Portuguese
// collation) or CNPJ; rows that compare equal keep their order.
void ordenarContribuintes(QVector<Contribuinte> &linhas, int coluna, bool decrescente);

// Declarer list columns: "CPF", "Nome", "e-mail".
enum ColunaDeclarante { ColCPF = 0, ColNome, ColEmail };
QStringList colunasDeclarantes();
QString textoDeclarante(const Declarante &d, int coluna);
void ordenarDeclarantes(QVector<Declarante> &linhas, int coluna, bool decrescente);

// Orders texts as Portuguese readers expect (accents and case are secondary).
void ordenarPorTexto(QVector<int> &indices, const QStringList &textos, bool decrescente);

} // namespace kemst
