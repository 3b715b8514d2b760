#pragma once
// The records of the version-2 tables as this version's rows, and the writes of the
// take-over that the data module does not offer in this form.
#include "import/importacao_v2_dbf.h"
#include "storage/registros.h"

#include <optional>

namespace kemst {
class TDMKEMST;
}

namespace kemst::importacao::v2 {

// A declarer as the version-2 tables keep it: the phones as read, blank ones empty
// (the database refuses a declarer without its area code).
struct DeclaranteV2 {
    qint64 cpf = 0;
    QString nome, cargo, email;
    std::optional<qint64> dddFone, nroFone, dddFax, nroFax;
};

void incluirDeclarante(TDMKEMST &dm, const DeclaranteV2 &d);
// The row of the declarer's CPF, or the taxpayer's state and registration, takes the
// record's values only when one of them differs: a row that already holds them is not
// written (nor locked against another user). True when the row was written.
bool atualizarDeclaranteSeMudou(TDMKEMST &dm, const DeclaranteV2 &d);
bool atualizarContribuinteSeMudou(TDMKEMST &dm, const Contribuinte &c);
// The Annex I or II line whose key, number, series, registration and issue date are the
// record's takes its amount.
void atualizarLinhaAnexo12(TDMKEMST &dm, int anexo, const LinhaAnexo12 &l);

// Field positions of each table, found by name once per table.
struct CamposDeclaran {
    explicit CamposDeclaran(const TabelaDbf &t);
    int cpf, nome, cargo, dddFone, nroFone, dddFax, nroFax, email;
};
DeclaranteV2 lerDeclarante(const TabelaDbf &t, const CamposDeclaran &c, int r);

struct CamposSubstit {
    explicit CamposSubstit(const TabelaDbf &t);
    int uffav, cgcte, nome, endereco, municip, uf, cep, cgcmf, dddFone, nroFone;
};
// The favoured state is read as its abbreviation (sigla) beside the row.
Contribuinte lerContribuinte(const TabelaDbf &t, const CamposSubstit &c, int r, QString *sigla = nullptr);

// The key of a declaration or annex record, with the texts the messages quote.
struct ChaveV2 {
    ChaveDeclaracao chave;
    QString sigla;          // GUF as read
};

struct CamposKemst {
    explicit CamposKemst(const TabelaDbf &t);
    int guf, subsCgcte, ano, mes, declCpf, retifica, obs, local, data, semMovim, transferiu, distribuid;
    int valores[19];
    int dtVenc[6], vlParc[6];
    int subsNome, subsEnder, subsMunic, subsUf, subsCep, subsDddFo, subsNroFo, subsCgcmf;
    int declNome, declCargo, declDddFo, declNroFo, declDddFa, declNroFa, declEmail;
};
ChaveV2 lerChaveKemst(const TabelaDbf &t, const CamposKemst &c, int r);
// The declaration row with the constants of a taken-over declaration (inconsistent until
// validated, not from the own system, no EC 87/15 amounts).
Declaracao lerDeclaracao(const TabelaDbf &t, const CamposKemst &c, int r, const ChaveV2 &k);
// The declarer and the taxpayer that the declaration record repeats.
DeclaranteV2 lerDeclaranteDaGuia(const TabelaDbf &t, const CamposKemst &c, int r);
Contribuinte lerContribuinteDaGuia(const TabelaDbf &t, const CamposKemst &c, int r, const ChaveV2 &k);
// Due date k (1 to 6) when its amount is greater than zero.
std::optional<Vencimento> lerVencimento(const TabelaDbf &t, const CamposKemst &c, int r, const ChaveV2 &k, int n);

struct CamposAnexo12 {
    explicit CamposAnexo12(const TabelaDbf &t);
    int guf, subsCgcte, mes, ano, dtEmis, numero, serie, cgcte, valor;
};
ChaveV2 lerChaveAnexo(const TabelaDbf &t, int guf, int subsCgcte, int mes, int ano, int r);
LinhaAnexo12 lerAnexo12(const TabelaDbf &t, const CamposAnexo12 &c, int r, const ChaveV2 &k);

struct CamposAnexo3 {
    explicit CamposAnexo3(const TabelaDbf &t);
    int guf, subsCgcte, mes, ano, destCgcte, vlBaseCal, vlIcms;
};
LinhaAnexo3 lerAnexo3(const TabelaDbf &t, const CamposAnexo3 &c, int r, const ChaveV2 &k);

} // namespace kemst::importacao::v2
