/*
 * Builds the fixed-width field tables of the KST03 records and hands each one out as a Layout that
 * is built on the first call and kept for the life of the program. Each table lists its fields in
 * position order with no gaps, so the widths add up to the record length its Layout declares;
 * escreverRegistro asserts this while writing. The annex tables come from macros shared by both
 * forms, which shift every field after the type by five characters in the transmission form.
 * campoDe searches these tables by the value a field carries.
 */
#include "layouts/layout_kst03.h"

namespace kemst::registro {

namespace {

using V = Verificacao;
// Rule pairs for a field's verification slot. The first entry is the rule and the second is
// Nenhuma, except for the CNPJ and CPF fields, which pair a greater-than-zero rule with a
// number-format rule.
constexpr std::array<Verificacao, 2> nada{V::Nenhuma, V::Nenhuma};
constexpr std::array<Verificacao, 2> n{V::N, V::Nenhuma};
constexpr std::array<Verificacao, 2> maiorQueZero{V::NMaiorQueZero, V::Nenhuma};
constexpr std::array<Verificacao, 2> b{V::B, V::Nenhuma};
constexpr std::array<Verificacao, 2> d{V::D, V::Nenhuma};

// Text fields that are cut to their width instead of being refused. In transmission mode formatar
// also trims the cut text and pads it back with spaces, so leading blanks are dropped and the
// width is kept.
constexpr unsigned char cortado = Cortar | AparaAoCortar;

// clang-format off
constexpr Campo CamposA0[] = {
    {1,   7,   Tipo::Literal, Alvo::Nenhum,         nullptr, nada, 0, u"A0KST03"},
    {8,   2,   Tipo::Numero,  Alvo::Gmes,           u"Mês de Referência", maiorQueZero, Cabecalho},
    {10,  4,   Tipo::Numero,  Alvo::Gano,           u"Ano de Referência", maiorQueZero, Cabecalho},
    {14,  14,  Tipo::Texto,   Alvo::Gcgcte,         u"Inscrição Estadual"},
    {28,  1,   Tipo::Flag,    Alvo::SemMovimento,   u"KEM-ST sem movimento", b},
    {29,  1,   Tipo::Flag,    Alvo::Retificacao,    u"KEM-ST subtitutiva", b},
    {30,  8,   Tipo::Data,    Alvo::VencData1,      u"1ª Data do vencimento do ICMS-ST", d},
    {38,  15,  Tipo::Valor,   Alvo::VencValor1,     u"1º Valor do ICMS-ST do vencimento", n},
    {53,  8,   Tipo::Data,    Alvo::VencData2,      u"2ª Data do vencimento do ICMS-ST", d},
    {61,  15,  Tipo::Valor,   Alvo::VencValor2,     u"2º Valor do ICMS-ST do vencimento", n},
    {76,  8,   Tipo::Data,    Alvo::VencData3,      u"3ª Data do vencimento do ICMS-ST", d},
    {84,  15,  Tipo::Valor,   Alvo::VencValor3,     u"3º Valor do ICMS-ST do vencimento", n},
    {99,  8,   Tipo::Data,    Alvo::VencData4,      u"4ª Data do vencimento do ICMS-ST", d},
    {107, 15,  Tipo::Valor,   Alvo::VencValor4,     u"4º Valor do ICMS-ST do vencimento", n},
    {122, 8,   Tipo::Data,    Alvo::VencData5,      u"5ª Data do vencimento do ICMS-ST", d},
    {130, 15,  Tipo::Valor,   Alvo::VencValor5,     u"5º Valor do ICMS-ST do vencimento", n},
    {145, 8,   Tipo::Data,    Alvo::VencData6,      u"6ª Data do vencimento do ICMS-ST", d},
    {153, 15,  Tipo::Valor,   Alvo::VencValor6,     u"6º Valor do ICMS-ST do vencimento", n},
    {168, 2,   Tipo::Texto,   Alvo::SiglaUF,        u"UF Favorecida"},
    {170, 15,  Tipo::Valor,   Alvo::Produtos,       u"Valor dos produtos", n},
    {185, 15,  Tipo::Valor,   Alvo::Ipi,            u"Valor do IPI", n},
    {200, 15,  Tipo::Valor,   Alvo::Despesas,       u"Despesas Acessórias", n},
    {215, 15,  Tipo::Valor,   Alvo::BaseProp,       u"Base de cáloculo do ICMS próprio", n},
    {230, 15,  Tipo::Valor,   Alvo::IcmsProp,       u"ICMS próprio", n},
    {245, 15,  Tipo::Valor,   Alvo::BaseSubst,      u"Base de cálculo do ICMS-ST", n},
    {260, 15,  Tipo::Valor,   Alvo::Retido,         u"ICMS retido por ST", n},
    {275, 15,  Tipo::Valor,   Alvo::Devolucao,      u"ICMS de devoluções de Mercadorias", n},
    {290, 15,  Tipo::Valor,   Alvo::Ressarcim,      u"ICMS de ressarcimentos", n},
    {305, 15,  Tipo::Valor,   Alvo::CrAnterior,     u"Crédito do período anterior", n},
    {320, 15,  Tipo::Valor,   Alvo::Autuacoes,      u"Pagamentos antecipados", n},
    {335, 15,  Tipo::Valor,   Alvo::Devido,         u"ICMS-ST devido", n},
    {350, 15,  Tipo::Valor,   Alvo::Repasse,        u"Repasse ICMS Retido por Refinarias/Complementos", n},
    {365, 15,  Tipo::Valor,   Alvo::CrSeguinte,     u"Crédito para período seguinte", n},
    {380, 15,  Tipo::Valor,   Alvo::Recolher,       u"Total do ICMS-ST a recolher", n},
    {395, 14,  Tipo::Numero,  Alvo::Cnpj,           u"CNPJ Contribuinte", {V::NMaiorQueZero, V::NCnpj}},
    {409, 46,  Tipo::Texto,   Alvo::NomeDeclarante, u"Nome do Declarante", nada, cortado},
    {455, 11,  Tipo::Numero,  Alvo::Cpf,            u"CPF do Declarante", {V::NMaiorQueZero, V::NCpf}},
    {466, 30,  Tipo::Texto,   Alvo::CargoDeclarante, u"Cargo do Declarante na Empresa", nada, cortado},
    {496, 4,   Tipo::Numero,  Alvo::DddFone,        u"DDD", n},
    {500, 9,   Tipo::Numero,  Alvo::NroFone,        u"Telefone do Declarante", n},
    {509, 4,   Tipo::Numero,  Alvo::DddFax,         u"DDD do Declarante", n},
    {513, 9,   Tipo::Numero,  Alvo::NroFax,         u"Número de Fax do Declarante", n},
    {522, 80,  Tipo::Texto,   Alvo::Email,          u"Endereço eletrônico (e-mail)", nada, Cortar},
    {602, 30,  Tipo::Texto,   Alvo::Local,          u"Local"},
    {632, 8,   Tipo::Data,    Alvo::Data,           u"Data de preenchimento", maiorQueZero},
    {640, 185, Tipo::Texto,   Alvo::Observacao,     u"Informações complementares", nada, cortado},
    {825, 1,   Tipo::Flag,    Alvo::Distribuidor,   u"Distribuidor de combustíveis ou TRR com operações para a UF favorecida", b},
    {826, 1,   Tipo::Flag,    Alvo::Transferencia,  u"Efetuou transferência para UF favorecida", b},
    {827, 6,   Tipo::Literal, Alvo::Nenhum},
    {833, 6,   Tipo::Numero,  Alvo::QtdAnexo1},
    {839, 6,   Tipo::Numero,  Alvo::QtdAnexo2},
    {845, 6,   Tipo::Numero,  Alvo::QtdAnexo3},
    {851, 15,  Tipo::Valor,   Alvo::RepasseOut,     u"Repasse ICMS retido por outros contribuintes", n},
    {866, 1,   Tipo::Flag,    Alvo::Ec87,           u"EC Nº 87/15 com Movimento", b, Extensao},
    {867, 15,  Tipo::Valor,   Alvo::VencAmpara1,    u"1º Valor do ICMS-ST Ampara do vencimento", n, Extensao | LidoNoLongo},
    {882, 15,  Tipo::Valor,   Alvo::VencAmpara2,    u"2º Valor do ICMS-ST Ampara do vencimento", n, Extensao | LidoNoLongo},
    {897, 15,  Tipo::Valor,   Alvo::VencAmpara3,    u"3º Valor do ICMS-ST Ampara do vencimento", n, Extensao | LidoNoLongo},
    {912, 15,  Tipo::Valor,   Alvo::VencAmpara4,    u"4º Valor do ICMS-ST Ampara do vencimento", n, Extensao | LidoNoLongo},
    {927, 15,  Tipo::Valor,   Alvo::VencAmpara5,    u"5º Valor do ICMS-ST Ampara do vencimento", n, Extensao | LidoNoLongo},
    {942, 15,  Tipo::Valor,   Alvo::VencAmpara6,    u"6º Valor do ICMS-ST Ampara do vencimento", n, Extensao | LidoNoLongo},
    {957, 15,  Tipo::Valor,   Alvo::IcmsDevidoEc,   u"Valor do ICMS Devido à UF de Destino", n, Extensao},
    {972, 15,  Tipo::Valor,   Alvo::DevolucoesEc,   u"Devoluções ou Anulações", n, Extensao},
    {987, 15,  Tipo::Valor,   Alvo::PgtoAntEc,      u"Pagamentos Antecipados", n, Extensao},
    {1002, 15, Tipo::Valor,   Alvo::TotIcmsDevEc,   u"Total do ICMS Devido à UF de Destino", n, Extensao},
    {1017, 15, Tipo::Valor,   Alvo::TotIcmsAmpara,  u"Total ICMS Ampara", n, Extensao},
};

// Annex I and II lines: the same fields; the own-system form and the transmission form
// differ by the five characters "KST03" after the type.
#define KEMST_CAMPOS_ANEXO12(tipo, d0)                                                                        \
    {1,       2 + d0, Tipo::Literal, Alvo::Nenhum,      nullptr, nada, 0, tipo},                               \
    {3 + d0,  13, Tipo::Numero,  Alvo::Numero,      u"Número da nota fiscal", maiorQueZero},                  \
    {16 + d0, 3,  Tipo::Texto,   Alvo::Serie,       u"Série da nota fiscal"},                                 \
    {19 + d0, 14, Tipo::Texto,   Alvo::CgcteLinha,  u"Inscrição Estadual", nada, ComoLido},                   \
    {33 + d0, 8,  Tipo::Data,    Alvo::DataEmissao, u"Data de emissão da nota fiscal", maiorQueZero},         \
    {41 + d0, 15, Tipo::Valor,   Alvo::ValorLinha,  u"Valor do ICMS-ST"}

// Annex III fields: the type literal takes 2 + d0 characters and the last amount ends at 46 + d0,
// which gives the 46 and 51 of layoutA3 and layoutEnvioA3.
#define KEMST_CAMPOS_ANEXO3(tipo, d0)                                                                         \
    {1,       2 + d0, Tipo::Literal, Alvo::Nenhum,         nullptr, nada, 0, tipo},                            \
    {3 + d0,  14, Tipo::Texto,   Alvo::DestCgcte,      u"Inscrição Estadual", nada, ComoLido},                \
    {17 + d0, 15, Tipo::Valor,   Alvo::ValBaseCalculo, u"Base de cálculo", n},                                \
    {32 + d0, 15, Tipo::Valor,   Alvo::ValorIcms,      u"Valor do ICMS-ST de devolução", n}

// Annex IV fields, two date and amount pairs: the last amount spans 34 + d0 to 48 + d0, which
// gives the 48 and 53 of layoutA4 and layoutEnvioA4.
#define KEMST_CAMPOS_ANEXO4(tipo, d0)                                                                         \
    {1,       2 + d0, Tipo::Literal, Alvo::Nenhum,          nullptr, nada, 0, tipo},                           \
    {3 + d0,  8,  Tipo::Data,    Alvo::DtVencIcms,      u"Data de vencimento do ICMS Devido à UF de Destino", d}, \
    {11 + d0, 15, Tipo::Valor,   Alvo::ValIcmsPartilha, u"Valor ICMS", n},                                    \
    {26 + d0, 8,  Tipo::Data,    Alvo::DtVencAmpara,    u"Data de Vencimento FCP", d},                        \
    {34 + d0, 15, Tipo::Valor,   Alvo::ValIcmsAmpara,   u"Valor do ICMS FCP ", n}

// With d0 0 the literal is only the two-letter type; for A1 and A2 the invoice number spans 3 to
// 15 and the ICMS-ST amount spans 41 to 55.
constexpr Campo CamposA1[] = {KEMST_CAMPOS_ANEXO12(u"A1", 0)};
constexpr Campo CamposA2[] = {KEMST_CAMPOS_ANEXO12(u"A2", 0)};
constexpr Campo CamposA3[] = {KEMST_CAMPOS_ANEXO3(u"A3", 0)};
constexpr Campo CamposA4[] = {KEMST_CAMPOS_ANEXO4(u"A4", 0)};
// Transmission tables: the literal widens to seven characters such as "A1KST03", and d0 5 moves
// every later field by five, so the A1 invoice number spans 8 to 20 and the amount ends at 60.
constexpr Campo CamposEnvioA1[] = {KEMST_CAMPOS_ANEXO12(u"A1KST03", 5)};
constexpr Campo CamposEnvioA2[] = {KEMST_CAMPOS_ANEXO12(u"A2KST03", 5)};
constexpr Campo CamposEnvioA3[] = {KEMST_CAMPOS_ANEXO3(u"A3KST03", 5)};
constexpr Campo CamposEnvioA4[] = {KEMST_CAMPOS_ANEXO4(u"A4KST03", 5)};
// clang-format on

#undef KEMST_CAMPOS_ANEXO12
#undef KEMST_CAMPOS_ANEXO3
#undef KEMST_CAMPOS_ANEXO4

} // namespace

// The declaration record's last amount spans 1017 to 1031, which is TamanhoA0. Fields up to 865
// make up the short record of TamanhoA0Curto, and every field marked Extensao lies from 866 on,
// starting with the EC 87/15 flag at PosicaoFlagEc87. The literal at 827 has no text, so it is
// written as six spaces; the three annex counts at 833 to 850 carry no name here.
const Layout &layoutA0() { static const Layout l{u"A0", TamanhoA0, CamposA0}; return l; }
// Each length must equal the end of the table's last field (55 here); escreverRegistro asserts it
// after writing the last field.
const Layout &layoutA1() { static const Layout l{u"A1", 55, CamposA1}; return l; }
const Layout &layoutA2() { static const Layout l{u"A2", 55, CamposA2}; return l; }
const Layout &layoutA3() { static const Layout l{u"A3", 46, CamposA3}; return l; }
const Layout &layoutA4() { static const Layout l{u"A4", 48, CamposA4}; return l; }
// The layout type stays two letters in the transmission form too, so nomeDoCampo names these
// fields as "registro A1".
const Layout &layoutEnvioA1() { static const Layout l{u"A1", 60, CamposEnvioA1}; return l; }
const Layout &layoutEnvioA2() { static const Layout l{u"A2", 60, CamposEnvioA2}; return l; }
const Layout &layoutEnvioA3() { static const Layout l{u"A3", 51, CamposEnvioA3}; return l; }
const Layout &layoutEnvioA4() { static const Layout l{u"A4", 53, CamposEnvioA4}; return l; }

// Linear scan in table order where the first field carrying the value wins, so Alvo::Nenhum finds
// the type literal at position 1; a value absent from the layout gives nullptr.
const Campo *campoDe(const Layout &l, Alvo a)
{
    for (const Campo &c : l.campos)
        if (c.alvo == a)
            return &c;
    return nullptr;
}

} // namespace kemst::registro
