#pragma once
// Small shared routines: padding and formatting, the table of states, dates as
// stored text, time stamps, versions, choice lists, existence checks, findings.
#include "storage/registros.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace kemst {

class Interacao;
class TDMKEMST;

QString PreencherZeros(const QString &texto, const QString &lado, int largura);
QString PreencherEspacos(const QString &texto, const QString &lado, int largura);
QString LimparCNPJ(const QString &texto);
QString FormatarCNPJ(const QString &texto);
QString FormatarCPF(const QString &texto);
QString FormatarCGCTE(const QString &texto, bool comBarra);
QString AjustarData8(const QString &texto);
// A date as stored text (DDMMYYYY); the null date and the platform's zero date give "".
QString DataParaTexto(const QDate &data);
QString CarimboDataHora(const QDateTime &agora = QDateTime::currentDateTime());
// The whole text reads as a decimal number.
bool EhNumero(const QString &texto);

// ---- the table of states loaded at start
void carregarEstados(const TArrayOfDadosUF &estados);
const TArrayOfDadosUF &TabelaEstados();
QString SiglaDaUF(int codigo);
QString SiglaDaUF(const QString &codigo);
int CodigoDaUF(const QString &sigla);
bool UFValida(int codigo);
bool UFValida(const QString &codigo);

// ---- versions
using Versao = std::array<quint16, 4>;
Versao VersaoPrograma();
// A program or library's version: for our own programs the one compiled in is asked
// with "--version"; for files without one, 0.0.0.0.
Versao VersaoArquivo(const QString &arquivo);
QString textoVersao(const Versao &v, int partes);

// ---- choice lists (first item "Todos")
struct ListaCGCTE {
    QStringList ies;
    QStringList cnpjs;
};
bool ListarCGCTE(TDMKEMST &dm, ListaCGCTE &saida, Interacao *i = nullptr);
bool ListarIE(TDMKEMST &dm, QStringList &lista, Interacao *i = nullptr);
bool ListarUF(TDMKEMST &dm, QStringList &lista, Interacao *i = nullptr);
bool ListarAnos(QStringList &lista, Interacao *i = nullptr, int anoAtual = QDate::currentDate().year());

// ---- existence checks (a state is named by its abbreviation)
bool ExisteDeclarante(TDMKEMST &dm, qint64 cpf);
bool ExisteContribuinte(TDMKEMST &dm, const QString &sigla, const QString &cgcte);
bool ExisteDeclaracao(TDMKEMST &dm, const QString &sigla, int ano, const QString &cgcte, int mes);
bool TemAnexo1(TDMKEMST &dm, int codigo, int ano, const QString &cgcte, int mes);
bool TemAnexo2(TDMKEMST &dm, int codigo, int ano, const QString &cgcte, int mes);
bool ExisteLinhaAnexo1(TDMKEMST &dm, const QString &sigla, int ano, const QString &cgcte, int mes,
                       const QString &numero, const QString &cgcteLinha);
bool ExisteLinhaAnexo2(TDMKEMST &dm, const QString &sigla, int ano, const QString &cgcte, int mes,
                       const QString &numero, const QString &cgcteLinha);
bool ExisteLinhaAnexo3(TDMKEMST &dm, const QString &sigla, int ano, const QString &cgcte, int mes,
                       const QString &destcgcte);

// ---- findings
// Inserts one row per finding, in order, inside the open transaction.
void InserirErros(TDMKEMST &dm, const ChaveDeclaracao &chave, const TArrayOfCodErros &erros);
// Inserts one row per finding and commits once; a failed commit shows its message.
bool GravarErros(TDMKEMST &dm, int uf, const QString &cgcte, int ano, int mes, const TArrayOfCodErros &erros,
                 Interacao *i = nullptr);
void ApagarErros(TDMKEMST &dm, int uf, const QString &cgcte, int ano, int mes);

Dinheiro SomarVencimentosFCP(TDMKEMST &dm, int uf, int ano, const QString &cgcte, int mes);

} // namespace kemst
