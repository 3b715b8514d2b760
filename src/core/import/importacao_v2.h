#pragma once
// Take-over of the data of version 2: its declarers, taxpayers and declarations (with
// due dates and Annex I, II and III lines) copied from its dBase tables into this
// database, each step chosen by the user, then every declaration validated. Each step
// commits its own work (the declaration rows after every record), so a failure in one
// step takes back only that step's uncommitted work. The dBase tables are only read.
#include <QString>
#include <QStringList>

namespace kemst {

class Interacao;
class Progresso;
class RegrasValidacao;
class TDMKEMST;

namespace importacao::v2 {

// At most this many records of one table may be unreadable; past it the step fails as
// if the table could not be read.
inline constexpr int LimiteRegistrosIlegiveis = 100;

// The tables' names, as the previous version wrote them (matched without regard to case).
inline constexpr const char16_t *TabelaDeclarantes = u"Declaran.dbf";
inline constexpr const char16_t *TabelaContribuintes = u"Substit.dbf";
inline constexpr const char16_t *TabelaKemst = u"Kemst.dbf";
inline constexpr const char16_t *TabelaAnexo1 = u"Anexo1.dbf";
inline constexpr const char16_t *TabelaAnexo2 = u"Anexo2.dbf";
inline constexpr const char16_t *TabelaAnexo3 = u"Anexo3.dbf";

// The folder holds version-2 data: at least one of the tables that mark it exists there.
bool temDadosV2(const QString &pasta);

// The "Dbfs" folder of the version-2 installation named by "KemSTv2.ini" in the Windows
// folder (section "Instalacao", key "Diretorio"). When it cannot be found the reason is
// shown through i and the answer is empty.
QString localizarDadosV2(Interacao &i);

struct OpcoesV2 {
    bool declarantes = true;
    bool contribuintes = true;
    bool kemst = true;
    bool sobrepor = true;   // overwrite rows that already exist
};

// A record that was left out, and why (the boxes already told the user where the
// behaviour calls for one).
struct RegistroIgnorado {
    QString tabela;
    int registro = 0;       // 1-based, as a dBase browser numbers it
    QString motivo;
};

struct ResultadoV2 {
    bool executada = false;         // false: refused before any step (its warning was shown)
    int declarantesIncluidos = 0, declarantesAtualizados = 0;
    int contribuintesIncluidos = 0, contribuintesAtualizados = 0;
    int guiasIncluidas = 0, guiasAtualizadas = 0, guiasMantidas = 0;
    int cadastrosCriados = 0;       // declarers and taxpayers created from declaration records
    int vencimentos = 0;
    int linhasAnexo = 0;            // inserted or updated, the three annexes together
    int guiasValidadas = 0, guiasInconsistentes = 0;
    QStringList falhas;             // the failure boxes of whole steps, as shown
    QVector<RegistroIgnorado> ignorados;
    // One line per table whose records could not all be read from the file: how many
    // were left out (they are not listed one by one in ignorados).
    QStringList ilegiveis;
    // A stop was asked (parada::pedir): the run ended between two units of work. The
    // counts above are of committed work only; desfeito says what was taken back and
    // which steps were not run.
    bool interrompida = false;
    QString desfeito;
    bool semFalhas() const { return falhas.isEmpty(); }
};

// Runs the chosen steps over the tables of pasta. Status texts go to p.linha(), the bar
// to p.passo() (from 0 to the records of the table being read), boxes to i; the main
// window is told to reload its three lists at the end.
ResultadoV2 importarV2(const QString &pasta, const OpcoesV2 &opcoes, TDMKEMST &dm, RegrasValidacao &regras,
                       Interacao &i, Progresso &p);

} // namespace importacao::v2
} // namespace kemst
