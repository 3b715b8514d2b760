/*
 * Maps the records of the version-2 tables onto this version's rows and writes declarers,
 * taxpayers and annex lines to the database. For each table, a Campos* structure is built once and
 * resolves every field index by name, so a missing field fails before any record. The ler*
 * functions then read one record through those indexes and the conversions, throwing ErroLeitura
 * with the record's origin. The key (ChaveV2) is read first and passed in, so the declaration, its
 * declarer, taxpayer and due dates, or an annex line, all carry the same key. The SeMudou updates
 * write only when some column differs and report whether a row changed.
 */
#include "import/importacao_v2_registros.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"

namespace kemst::importacao::v2 {

using banco::Nulo;
using banco::Valor;

namespace {

// An absent phone, fax or postal code becomes SQL NULL, not 0.
Valor opcional(const std::optional<qint64> &v) { return v ? Valor(*v) : Valor(Nulo{}); }

// The amounts of a declaration record and the columns they go to.
struct ValorGuia {
    // The field name in Kemst.dbf, also used as the Origem of a failed conversion.
    const char *campo;
    // The Declaracao member the amount is written to.
    Dinheiro Declaracao::*coluna;
};
// The sixteen entries keep one order: entry k is filled from CamposKemst::valores[k], and
// lerDeclaracao fills every amount in a single loop through the member pointers.
constexpr ValorGuia ValoresGuia[] = {
    {"PRODUTOS", &Declaracao::produtos},     {"IPI", &Declaracao::ipi},
    {"DESPESAS", &Declaracao::despesas},     {"BASEPROP", &Declaracao::baseProp},
    {"ICMSPROP", &Declaracao::icmsProp},     {"BASESUBST", &Declaracao::baseSubst},
    {"RETIDO", &Declaracao::retido},         {"DEVOLUCAO", &Declaracao::devolucao},
    {"RESSARCIM", &Declaracao::ressarcim},   {"CRANTERIOR", &Declaracao::crAnterior},
    {"CRSEGUINTE", &Declaracao::crSeguinte}, {"RECOLHER", &Declaracao::recolher},
    {"AUTUACOES", &Declaracao::autuacoes},   {"REPASSE", &Declaracao::repasse},
    {"DEVIDO", &Declaracao::devido},         {"REPASSERET", &Declaracao::repasseOut},
};
constexpr int QuantosValores = int(sizeof(ValoresGuia) / sizeof(ValoresGuia[0]));
// Keeps the table at 19 entries or fewer at compile time; the loops over CamposKemst::valores use
// this count as their bound.
static_assert(QuantosValores <= 19);

// Index n − 1 of both arrays holds instalment n, where n runs from 1 to 6, as lerVencimento reads
// them.
const char *const CamposDtVenc[] = {"DTVENC1", "DTVENC2", "DTVENC3", "DTVENC4", "DTVENC5", "DTVENC6"};
const char *const CamposVlParc[] = {"VLPARC1", "VLPARC2", "VLPARC3", "VLPARC4", "VLPARC5", "VLPARC6"};

} // namespace

// ------------------------------------------------------------------ writes

void incluirDeclarante(TDMKEMST &dm, const DeclaranteV2 &d)
{
    // Empty name, position or e-mail and absent phone or fax numbers are stored as NULL; the row
    // is inserted as given, with no test for an existing CPF here.
    dm.conexao().executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE, NROFONE, DDDFAX, NROFAX, EMAIL) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {d.cpf, banco::nuloSeVazio(d.nome), banco::nuloSeVazio(d.cargo), opcional(d.dddFone),
                           opcional(d.nroFone), opcional(d.dddFax), opcional(d.nroFax), banco::nuloSeVazio(d.email)});
}

bool atualizarDeclaranteSeMudou(TDMKEMST &dm, const DeclaranteV2 &d)
{
    const Valor nome = banco::nuloSeVazio(d.nome), cargo = banco::nuloSeVazio(d.cargo), email = banco::nuloSeVazio(d.email);
    // Each new value is repeated in the WHERE clause with IS DISTINCT FROM, so a row equal in
    // every column, NULLs included, is not touched and the count is 0. The parameters list the
    // seven values, then the CPF, then the seven again, in placeholder order. The answer is false
    // both when no row has the CPF and when it already matched.
    return dm.conexao().executar(
               QStringLiteral("UPDATE DECLARANTE SET NOME = ?, CARGO = ?, DDDFONE = ?, NROFONE = ?, DDDFAX = ?, NROFAX = ?, "
                              "EMAIL = ? WHERE CPF = ? AND (NOME IS DISTINCT FROM ? OR CARGO IS DISTINCT FROM ? OR "
                              "DDDFONE IS DISTINCT FROM ? OR NROFONE IS DISTINCT FROM ? OR DDDFAX IS DISTINCT FROM ? OR "
                              "NROFAX IS DISTINCT FROM ? OR EMAIL IS DISTINCT FROM ?)"),
               {nome, cargo, opcional(d.dddFone), opcional(d.nroFone), opcional(d.dddFax), opcional(d.nroFax), email, d.cpf, nome,
                cargo, opcional(d.dddFone), opcional(d.nroFone), opcional(d.dddFax), opcional(d.nroFax), email})
           > 0;
}

bool atualizarContribuinteSeMudou(TDMKEMST &dm, const Contribuinte &c)
{
    const Valor nome = banco::nuloSeVazio(c.nome), endereco = banco::nuloSeVazio(c.endereco),
                municipio = banco::nuloSeVazio(c.municipio);
    // The taxpayer is found by its favoured state and CGCTE, and its CNPJ is one of the columns
    // that may change. The change test works as in atualizarDeclaranteSeMudou, with eight values
    // before the key and eight after it.
    return dm.conexao().executar(
               QStringLiteral("UPDATE CONTRIBUINTE SET CNPJ = ?, NOME = ?, ENDERECO = ?, MUNICIPIO = ?, UF = ?, CEP = ?, "
                              "DDDFONE = ?, NROFONE = ? WHERE UFFAV = ? AND CGCTE = ? AND (CNPJ IS DISTINCT FROM ? OR "
                              "NOME IS DISTINCT FROM ? OR ENDERECO IS DISTINCT FROM ? OR MUNICIPIO IS DISTINCT FROM ? OR "
                              "UF IS DISTINCT FROM ? OR CEP IS DISTINCT FROM ? OR DDDFONE IS DISTINCT FROM ? OR "
                              "NROFONE IS DISTINCT FROM ?)"),
               {c.cnpj, nome, endereco, municipio, qint64(c.uf), opcional(c.cep), opcional(c.dddFone), opcional(c.nroFone),
                qint64(c.uffav), c.cgcte, c.cnpj, nome, endereco, municipio, qint64(c.uf), opcional(c.cep), opcional(c.dddFone),
                opcional(c.nroFone)})
           > 0;
}

void atualizarLinhaAnexo12(TDMKEMST &dm, int anexo, const LinhaAnexo12 &l)
{
    // Any value of anexo other than 2 updates ANEXO1.
    const QString sql = anexo == 2
        ? QStringLiteral("UPDATE ANEXO2 SET VALOR = ? WHERE GUF = ? AND GCGCTE = ? AND GMES = ? AND GANO = ? AND NUMERO = ? "
                         "AND SERIE = ? AND CGCTE = ? AND DATAEMISSAO = ?")
        : QStringLiteral("UPDATE ANEXO1 SET VALOR = ? WHERE GUF = ? AND GCGCTE = ? AND GMES = ? AND GANO = ? AND NUMERO = ? "
                         "AND SERIE = ? AND CGCTE = ? AND DATAEMISSAO = ?");
    // The row is found by the declaration's key plus the invoice's number, series, CGCTE and issue
    // date, and only VALOR is rewritten. Nothing is returned, so an update that matches no row
    // goes unreported.
    dm.conexao().executar(sql, {l.valor, qint64(l.chave.guf), l.chave.gcgcte, qint64(l.chave.gmes), qint64(l.chave.gano),
                                l.numero, l.serie, l.cgcte, l.dataEmissao});
}

// ------------------------------------------------------------------ Declaran.dbf

CamposDeclaran::CamposDeclaran(const TabelaDbf &t)
    : cpf(t.campo("CPF")), nome(t.campo("NOME")), cargo(t.campo("CARGO")), dddFone(t.campo("DDDFONE")),
      nroFone(t.campo("NROFONE")), dddFax(t.campo("DDDFAX")), nroFax(t.campo("NROFAX")), email(t.campo("EMAIL"))
{
}

DeclaranteV2 lerDeclarante(const TabelaDbf &t, const CamposDeclaran &c, int r)
{
    // Fields are read in this order, so the first bad one is the one reported: a blank CPF fails
    // the record, while blank phones become no value.
    DeclaranteV2 d;
    d.cpf = identificadorV2(t.texto(r, c.cpf), {t, r, "CPF"});
    d.nome = t.texto(r, c.nome);
    d.cargo = t.texto(r, c.cargo);
    d.dddFone = opcionalV2(t.texto(r, c.dddFone), {t, r, "DDDFONE"});
    d.nroFone = opcionalV2(t.texto(r, c.nroFone), {t, r, "NROFONE"});
    d.dddFax = opcionalV2(t.texto(r, c.dddFax), {t, r, "DDDFAX"});
    d.nroFax = opcionalV2(t.texto(r, c.nroFax), {t, r, "NROFAX"});
    d.email = t.texto(r, c.email);
    return d;
}

// ------------------------------------------------------------------ Substit.dbf

CamposSubstit::CamposSubstit(const TabelaDbf &t)
    : uffav(t.campo("UFFAV")), cgcte(t.campo("CGCTE")), nome(t.campo("NOME")), endereco(t.campo("ENDERECO")),
      municip(t.campo("MUNICIP")), uf(t.campo("UF")), cep(t.campo("CEP")), cgcmf(t.campo("CGCMF")),
      dddFone(t.campo("DDDFONE")), nroFone(t.campo("NROFONE"))
{
}

Contribuinte lerContribuinte(const TabelaDbf &t, const CamposSubstit &c, int r, QString *sigla)
{
    Contribuinte x;
    const QString uffav = t.texto(r, c.uffav);
    // sigla receives the trimmed UFFAV text before ufV2 checks it, so a caller can name the state
    // even when it is rejected.
    if (sigla)
        *sigla = uffav;
    x.uffav = ufV2(uffav, {t, r, "UFFAV"});
    x.cgcte = t.texto(r, c.cgcte);
    x.cnpj = identificadorV2(t.texto(r, c.cgcmf), {t, r, "CGCMF"});
    x.nome = t.texto(r, c.nome);
    x.endereco = t.texto(r, c.endereco);
    x.municipio = t.texto(r, c.municip);
    x.uf = ufV2(t.texto(r, c.uf), {t, r, "UF"});
    x.cep = opcionalV2(t.texto(r, c.cep), {t, r, "CEP"});
    x.dddFone = opcionalV2(t.texto(r, c.dddFone), {t, r, "DDDFONE"});
    x.nroFone = opcionalV2(t.texto(r, c.nroFone), {t, r, "NROFONE"});
    return x;
}

// ------------------------------------------------------------------ Kemst.dbf

CamposKemst::CamposKemst(const TabelaDbf &t)
    : guf(t.campo("GUF")), subsCgcte(t.campo("SUBSCGCTE")), ano(t.campo("ANO")), mes(t.campo("MES")),
      declCpf(t.campo("DECLCPF")), retifica(t.campo("RETIFICA")), obs(t.campo("OBS")), local(t.campo("LOCAL")),
      data(t.campo("DATA")), semMovim(t.campo("SEMMOVIM")), transferiu(t.campo("TRANSFERIU")),
      distribuid(t.campo("DISTRIBUID")), valores{}, dtVenc{}, vlParc{}, subsNome(t.campo("SUBSNOME")),
      subsEnder(t.campo("SUBSENDER")), subsMunic(t.campo("SUBSMUNIC")), subsUf(t.campo("SUBSUF")),
      subsCep(t.campo("SUBSCEP")), subsDddFo(t.campo("SUBSDDDFO")), subsNroFo(t.campo("SUBSNROFO")),
      subsCgcmf(t.campo("SUBSCGCMF")), declNome(t.campo("DECLNOME")), declCargo(t.campo("DECLCARGO")),
      declDddFo(t.campo("DECLDDDFO")), declNroFo(t.campo("DECLNROFO")), declDddFa(t.campo("DECLDDDFA")),
      declNroFa(t.campo("DECLNROFA")), declEmail(t.campo("DECLEMAIL"))
{
    // A field missing from the table throws from t.campo, so the structure is never half built.
    for (int k = 0; k < QuantosValores; ++k)
        valores[k] = t.campo(ValoresGuia[k].campo);
    for (int k = 0; k < 6; ++k) {
        dtVenc[k] = t.campo(CamposDtVenc[k]);
        vlParc[k] = t.campo(CamposVlParc[k]);
    }
}

ChaveV2 lerChaveAnexo(const TabelaDbf &t, int guf, int subsCgcte, int mes, int ano, int r)
{
    ChaveV2 k;
    // The abbreviation is kept beside its code, and no check of the state is made here;
    // lerChaveKemst adds one for declarations.
    k.sigla = t.texto(r, guf);
    k.chave.guf = CodigoDaUF(k.sigla);
    k.chave.gcgcte = t.texto(r, subsCgcte);
    // MES and ANO must read as integers: "03" gives 3 and "3.0" gives 3, while "3.5" fails the
    // record.
    k.chave.gmes = int(inteiroV2(t.texto(r, mes), {t, r, "MES"}));
    k.chave.gano = int(inteiroV2(t.texto(r, ano), {t, r, "ANO"}));
    return k;
}

ChaveV2 lerChaveKemst(const TabelaDbf &t, const CamposKemst &c, int r)
{
    ChaveV2 k = lerChaveAnexo(t, c.guf, c.subsCgcte, c.mes, c.ano, r);
    // a declaration (and the taxpayer it may create) needs a known favoured state
    ufV2(k.sigla, {t, r, "GUF"});
    return k;
}

Declaracao lerDeclaracao(const TabelaDbf &t, const CamposKemst &c, int r, const ChaveV2 &k)
{
    Declaracao d;
    d.chave = k.chave;
    d.observacao = t.texto(r, c.obs, true); // paragraphs are kept, as the editor keeps them
    d.local = t.texto(r, c.local);
    d.data = dataV2(t.texto(r, c.data));
    d.cpfDeclarante = identificadorV2(t.texto(r, c.declCpf), {t, r, "DECLCPF"});
    d.cnpjContribuinte = identificadorV2(t.texto(r, c.subsCgcmf), {t, r, "SUBSCGCMF"});
    // Each amount is converted with its own field named as origin, so a bad PRODUTOS or RECOLHER
    // is reported by name.
    for (int j = 0; j < QuantosValores; ++j)
        d.*(ValoresGuia[j].coluna) = dinheiroV2(t.texto(r, c.valores[j]), {t, r, ValoresGuia[j].campo});
    d.retificacao = logicoV2(t.texto(r, c.retifica));
    d.semMovimento = logicoV2(t.texto(r, c.semMovim));
    d.transferencia = transferiuV2(t.texto(r, c.transferiu));
    d.distribuidor = distribuidV2(t.texto(r, c.distribuid));
    // Every imported declaration starts marked inconsistent. Columns with no counterpart in the
    // version-2 record get fixed values: the own-system and EC 87 flags are "N", the EC amounts
    // are zero and dataGerada is empty.
    d.inconsistente = QStringLiteral("S");
    d.sistemaProprio = QStringLiteral("N");
    d.ec87 = QStringLiteral("N");
    d.icmsDevidoEc = d.devolucoesEc = d.pgtoAntEc = d.totIcmsDevEc = d.totIcmsAmpara = Dinheiro();
    d.dataGerada.clear();
    return d;
}

DeclaranteV2 lerDeclaranteDaGuia(const TabelaDbf &t, const CamposKemst &c, int r)
{
    // Reads the same declarer columns as lerDeclarante from the DECL* copies kept in the
    // declaration record, so a declarer can be built from that record alone.
    DeclaranteV2 d;
    d.cpf = identificadorV2(t.texto(r, c.declCpf), {t, r, "DECLCPF"});
    d.nome = t.texto(r, c.declNome);
    d.cargo = t.texto(r, c.declCargo);
    d.dddFone = opcionalV2(t.texto(r, c.declDddFo), {t, r, "DECLDDDFO"});
    d.nroFone = opcionalV2(t.texto(r, c.declNroFo), {t, r, "DECLNROFO"});
    d.dddFax = opcionalV2(t.texto(r, c.declDddFa), {t, r, "DECLDDDFA"});
    d.nroFax = opcionalV2(t.texto(r, c.declNroFa), {t, r, "DECLNROFA"});
    d.email = t.texto(r, c.declEmail);
    return d;
}

Contribuinte lerContribuinteDaGuia(const TabelaDbf &t, const CamposKemst &c, int r, const ChaveV2 &k)
{
    Contribuinte x;
    // The taxpayer's key comes from the declaration's key, where guf is the favoured state's code;
    // the other columns come from the SUBS* fields.
    x.uffav = k.chave.guf;
    x.cgcte = k.chave.gcgcte;
    x.cnpj = identificadorV2(t.texto(r, c.subsCgcmf), {t, r, "SUBSCGCMF"});
    x.nome = t.texto(r, c.subsNome);
    x.endereco = t.texto(r, c.subsEnder);
    x.municipio = t.texto(r, c.subsMunic);
    x.uf = ufV2(t.texto(r, c.subsUf), {t, r, "SUBSUF"});
    x.cep = opcionalV2(t.texto(r, c.subsCep), {t, r, "SUBSCEP"});
    x.dddFone = opcionalV2(t.texto(r, c.subsDddFo), {t, r, "SUBSDDDFO"});
    x.nroFone = opcionalV2(t.texto(r, c.subsNroFo), {t, r, "SUBSNROFO"});
    return x;
}

std::optional<Vencimento> lerVencimento(const TabelaDbf &t, const CamposKemst &c, int r, const ChaveV2 &k, int n)
{
    // n runs from 1 to 6. A blank, zero or negative amount gives no due date, and the date field
    // is then not read at all. VLPARC3 "150.00" with DTVENC3 "20030310" gives a Vencimento of 150
    // due on that date.
    const Dinheiro valor = dinheiroV2(t.texto(r, c.vlParc[n - 1]), {t, r, CamposVlParc[n - 1]});
    if (!(valor > Dinheiro()))
        return std::nullopt;
    return Vencimento{k.chave, dataV2(t.texto(r, c.dtVenc[n - 1])), valor, Dinheiro()};
}

// ------------------------------------------------------------------ annexes

CamposAnexo12::CamposAnexo12(const TabelaDbf &t)
    : guf(t.campo("GUF")), subsCgcte(t.campo("SUBSCGCTE")), mes(t.campo("MES")), ano(t.campo("ANO")),
      dtEmis(t.campo("DTEMIS")), numero(t.campo("NUMERO")), serie(t.campo("SERIE")), cgcte(t.campo("CGCTE")),
      valor(t.campo("VALOR"))
{
}

LinhaAnexo12 lerAnexo12(const TabelaDbf &t, const CamposAnexo12 &c, int r, const ChaveV2 &k)
{
    LinhaAnexo12 l;
    l.chave = k.chave;
    // Normalizing the number makes "00123" and "123" the same invoice when the line is matched by
    // number, series, CGCTE and issue date.
    l.numero = numeroNotaV2(t.texto(r, c.numero), {t, r, "NUMERO"});
    l.serie = t.texto(r, c.serie);
    l.cgcte = t.texto(r, c.cgcte);
    // A blank or malformed issue date is stored as empty text rather than failing the record.
    l.dataEmissao = dataV2(t.texto(r, c.dtEmis));
    l.valor = dinheiroV2(t.texto(r, c.valor), {t, r, "VALOR"});
    return l;
}

CamposAnexo3::CamposAnexo3(const TabelaDbf &t)
    : guf(t.campo("GUF")), subsCgcte(t.campo("SUBSCGCTE")), mes(t.campo("MES")), ano(t.campo("ANO")),
      destCgcte(t.campo("DESTCGCTE")), vlBaseCal(t.campo("VLBASECAL")), vlIcms(t.campo("VLICMS"))
{
}

LinhaAnexo3 lerAnexo3(const TabelaDbf &t, const CamposAnexo3 &c, int r, const ChaveV2 &k)
{
    LinhaAnexo3 l;
    l.chave = k.chave;
    // The recipient's CGCTE is kept as trimmed text, unchecked; only the two amounts can fail the
    // record.
    l.destCgcte = t.texto(r, c.destCgcte);
    l.valBaseCalculo = dinheiroV2(t.texto(r, c.vlBaseCal), {t, r, "VLBASECAL"});
    l.valorIcms = dinheiroV2(t.texto(r, c.vlIcms), {t, r, "VLICMS"});
    return l;
}

} // namespace kemst::importacao::v2
