// The rules behind the declaration's dialogs, on the real database: creating a
// declaration, annex lines, EC 87/15 lines, due dates and the editor's field rules.
// Each refusal is checked for its exact message and the field that takes the cursor.
#include "declaration/anexo_ec87.h"
#include "declaration/anexos.h"
#include "core/declaration/apoio_declaracoes.h"
#include "declaration/declaracao_atual.h"
#include "declaration/nova_declaracao.h"
#include "declaration/vencimentos.h"

#include "declaration/calculos.h"
#include "comum/identificadores.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kemst;
using namespace kemst::teste;

// The editor is held in a member so that the reference abrir returns stays valid until the test
// ends.
class ServicosDeclaracao : public BaseDeclaracoes {
protected:
    // A declaration of the period, stored and open in the editor.
    DeclaracaoAtual &abrir(int uf, const QString &ie, int mes, int ano)
    {
        // Withheld 100 and 100 to pay, the baseline the annex totals below are measured against.
        Declaracao d = declaracaoValida({uf, ie, mes, ano});
        // Stored without a due date, so the due-date tests start from no instalments.
        gravar(d, false);
        m_atual = std::make_unique<DeclaracaoAtual>(dm());
        // EXPECT rather than ASSERT, because the helper must still return a reference; a failed
        // load is reported and the test goes on.
        EXPECT_TRUE(m_atual->carregar(d.chave));
        m_atual->abrirParaEdicao();
        return *m_atual;
    }
    std::unique_ptr<DeclaracaoAtual> m_atual;
};

// ------------------------------------------------------------------ new declaration

TEST_F(ServicosDeclaracao, NovaDeclaracaoRecusasEmOrdem)
{
    using C = CampoNovaDeclaracao;
    // Each case has exactly one fault. The expected field is where the dialog puts the cursor, for
    // example the month for a period before 05/2015.
    struct Caso {
        EscolhaNovaDeclaracao escolha;
        const char16_t *mensagem;
        C campo;
    };
    // Messages are compared exactly, trailing spaces and \r breaks included, so any change to
    // their text breaks these cases.
    const Caso casos[] = {
        {{u"SP"_qs, IeSP, {}, u"2016"_qs}, u"O mês do Período de Referência deve ser válido.", C::Mes},
        {{u"SP"_qs, IeSP, u"05"_qs, {}}, u"O ano do Período de Referência deve ser válido.", C::Ano},
        {{{}, IeSP, u"05"_qs, u"2016"_qs}, u"A Sigla da UF Favorecida deve ser preenchida.", C::UF},
        {{u"SP"_qs, {}, u"05"_qs, u"2016"_qs}, u"A Inscrição Estadual na UF Favorecida deve ser preenchida.", C::Inscricao},
        {{u"SP"_qs, IeSP, u"13"_qs, u"2016"_qs},
         u"O mês do período de referência deve ficar entre 01 e 12. Verifique e tente novamente.", C::Mes},
        {{u"SP"_qs, IeSP, u"04"_qs, u"2015"_qs}, u"O período de referência deve ser a partir de 05/2015.\rVerifique e tente novamente. ",
         C::Mes},
    };
    // One editor serves every case, since each call is refused before anything is written.
    DeclaracaoAtual atual(dm());
    for (const Caso &c : casos) {
        // An empty optional means success; a value carries message, title and field.
        const auto f = CriarDeclaracao(dm(), interacao, c.escolha, atual);
        ASSERT_TRUE(f.has_value()) << QString::fromUtf16(c.mensagem).toStdString();
        EXPECT_EQ(f->mensagem, QString::fromUtf16(c.mensagem));
        EXPECT_EQ(f->titulo, u"Atenção");
        EXPECT_EQ(f->campo, c.campo);
    }
    // Refusals leave the declaration table empty.
    EXPECT_TRUE(dm().kemstGrid().isEmpty());
}

// December 2016 is stored with 150 of credit and a second declarer. January 2017 is then created
// on 3 February 2017.
TEST_F(ServicosDeclaracao, NovaDeclaracaoCompletaLevaCreditoEDeclaranteDoPeriodoAnterior)
{
    Declarante outro = declarante(11144477735);
    outro.nome = QStringLiteral("Outro");
    dm().declInsert(outro);
    Declaracao dezembro = declaracaoValida({UfSP, IeSP, 12, 2016});
    dezembro.crSeguinte = reais(150);
    dezembro.cpfDeclarante = outro.cpf;
    gravar(dezembro);

    DeclaracaoAtual atual(dm());
    NovaDeclaracaoCriada criada;
    // The date passed in becomes the stored date 03022017 (DDMMAAAA).
    const auto f = CriarDeclaracao(dm(), interacao, {u"SP"_qs, IeSP, u"01"_qs, u"2017"_qs}, atual, &criada, QDate(2017, 2, 3));
    ASSERT_FALSE(f.has_value()) << f->mensagem.toStdString();
    EXPECT_TRUE(criada.periodoAnteriorEncontrado);
    EXPECT_EQ(atual.declarante.cpf, outro.cpf);
    EXPECT_TRUE(atual.emEdicao);

    // Reading back after the rollback proves that CriarDeclaracao committed the new row itself.
    dm().rollback();   // what was committed stays
    const auto lida = dm().kemstSelect({UfSP, IeSP, 1, 2017});
    ASSERT_TRUE(lida.has_value());
    EXPECT_EQ(lida->crAnterior, reais(150));
    EXPECT_EQ(lida->data, u"03022017");
    // A new row is stored as inconsistent, not as free of movement, with no amounts of its own.
    EXPECT_EQ(lida->inconsistente, u"S");
    EXPECT_EQ(lida->semMovimento, u"N");
    EXPECT_EQ(lida->ec87.trimmed(), u"N");
    EXPECT_EQ(lida->cnpjContribuinte, CnpjValido);
    EXPECT_EQ(lida->cpfDeclarante, 11144477735);   // the first declarer by CPF
    EXPECT_TRUE(lida->retido.zero());
    EXPECT_TRUE(lida->recolher.zero());

    // A second creation of the same key is refused and sends the cursor back to UF.
    const auto repetida = CriarDeclaracao(dm(), interacao, {u"SP"_qs, IeSP, u"01"_qs, u"2017"_qs}, atual);
    ASSERT_TRUE(repetida.has_value());
    EXPECT_EQ(repetida->mensagem, u"KEM-ST já cadastrada no sistema. Verifique e tente novamente.     ");
    EXPECT_EQ(repetida->campo, CampoNovaDeclaracao::UF);
}

TEST_F(ServicosDeclaracao, NovaDeclaracaoDoQXPerguntaPeloPadraoDaInscricao)
{
    DeclaracaoAtual atual(dm());
    // 2015 and a registration starting with 900: the 096 question; No keeps the dialog.
    interacao.responder(false);
    // Period 06/2015 with a 900 registration asks one question. The queued No returns a failure
    // without a message, and nothing is stored.
    auto f = CriarDeclaracao(dm(), interacao, {u"QX"_qs, IeQX, u"06"_qs, u"2015"_qs}, atual);
    ASSERT_TRUE(f.has_value());
    EXPECT_FALSE(f->temMensagem());
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(u"Todas as Inscrições Estaduais para o estado do QX para períodos anteriores a 01/2016 devem iniciar com 096."));
    EXPECT_EQ(interacao.registros[0].titulo, u"Confirmação");
    EXPECT_FALSE(dm().kemstExists({CodigoUFQX, IeQX, 6, 2015}));
    // 2016 with the 900 pattern: no question.
    f = CriarDeclaracao(dm(), interacao, {u"QX"_qs, IeQX, u"01"_qs, u"2016"_qs}, atual);
    // 01/2016 is created without asking, so the question count stays at one.
    EXPECT_FALSE(f.has_value());
    EXPECT_EQ(interacao.registros.size(), 1u);
    // Yes to the question creates it.
    interacao.responder(true);
    // With Yes queued, the same 06/2015 request now stores the row.
    f = CriarDeclaracao(dm(), interacao, {u"QX"_qs, IeQX, u"06"_qs, u"2015"_qs}, atual);
    EXPECT_FALSE(f.has_value());
    EXPECT_TRUE(dm().kemstExists({CodigoUFQX, IeQX, 6, 2015}));
}

TEST_F(ServicosDeclaracao, ListasDoDialogo)
{
    dm().contInsert(contribuinte(UfSP, QStringLiteral("100000000000")));
    // The UF order is asserted as the function returns it.
    EXPECT_EQ(ufsComContribuinte(dm()), (QStringList{u"QX"_qs, u"SP"_qs, u"RS"_qs}));
    // The new registration sorts before IeSP, whose text is greater. IeSP2 holds the same value
    // and was never inserted, so SP lists two entries.
    EXPECT_EQ(inscricoesDaUF(dm(), u"SP"_qs), (QStringList{u"100000000000"_qs, IeSP}));
    EXPECT_EQ(inscricoesDaUF(dm(), u"RS"_qs), QStringList{IeRS});
    // Years run from 2015 to the year given; 2015 itself gives a single entry.
    EXPECT_EQ(anosDoPeriodo(2017), (QStringList{u"2015"_qs, u"2016"_qs, u"2017"_qs}));
    EXPECT_EQ(anosDoPeriodo(2015), QStringList{u"2015"_qs});
}

// ------------------------------------------------------------------ annexes 1 and 2

TEST_F(ServicosDeclaracao, LinhaAnexo1RecusasEmOrdem)
{
    using C = CampoAnexo12;
    // Period 03/2016 in RS; annex 1 lines are refused against it.
    DeclaracaoAtual &atual = abrir(UfRS, IeRS, 3, 2016);
    // Held as an optional, where nullopt stands for an unfilled value field and Dinheiro() for a
    // filled zero.
    const std::optional<Dinheiro> dez = reais(10);
    struct Caso {
        EntradaAnexo12 linha;
        const char16_t *mensagem;
        C campo;
    };
    // Missing fields are listed together, and the cursor goes to the note number even when the
    // number is filled. 2243658793 differs from IeRS only in its last digit and fails the check.
    // 15/04 falls after 03/2016, and 31/12/2010 before 01/2011.
    const Caso casos[] = {
        {{{}, {}, IeRS2, {}, dez}, u"Todos os campos abaixo devem ser preenchidos:\r- Nota Fiscal\r- Data de Emissão", C::Numero},
        {{u"1"_qs, {}, {}, u"01/03/2016"_qs, std::nullopt},
         u"Todos os campos abaixo devem ser preenchidos:\r- Inscrição Estadual\r- Valor ICMS-ST de Devolução", C::Numero},
        {{u"1"_qs, {}, u"2243658793"_qs, u"01/03/2016"_qs, dez},
         u"A Inscrição Estadual está incorreta. Verifique e tente novamente.     ", C::Inscricao},
        {{u"1"_qs, {}, IeRS2, u"31/02/2016"_qs, dez}, u"Data incorreta. Verifique e tente novamente. ", C::Data},
        {{u"1"_qs, {}, IeRS2, u"15/04/2016"_qs, dez},
         u"A Data de Emissão da nota fiscal não pode ser posterior ao período de referência da KEM-ST.     ", C::Data},
        {{u"1"_qs, {}, IeRS2, u"31/12/2010"_qs, dez},
         u"A Data de Emissão não pode ser inferior a 01/2011. Verifique e tente novamente.", C::Data},
        {{u"1"_qs, {}, IeRS2, u"31/03/2016"_qs, Dinheiro()},
         u"O Valor deve ser maior do que zero. Verifique e tente novamente.    ", C::Valor},
    };
    for (const Caso &c : casos) {
        // Annex number 1, and nullopt as old key, so each entry is a new line.
        const auto f = SalvarLinhaAnexo12(atual, interacao, 1, c.linha, std::nullopt);
        ASSERT_TRUE(f.has_value()) << QString::fromUtf16(c.mensagem).toStdString();
        EXPECT_EQ(f->mensagem, QString::fromUtf16(c.mensagem));
        EXPECT_EQ(f->campo, c.campo);
    }
    // No line was written and no question was asked for any refusal.
    EXPECT_TRUE(dm().anxSelect(1, atual.chave()).isEmpty());
    EXPECT_TRUE(interacao.registros.empty());
}

TEST_F(ServicosDeclaracao, TextoForaDoWindows1252RecusadoAntesDeGravar)
{
    DeclaracaoAtual &atual = abrir(UfRS, IeRS, 3, 2016);
    // U+0141 has no Windows-1252 byte, so the series is refused before the database is touched.
    const auto f = SalvarLinhaAnexo12(atual, interacao, 1, {u"1"_qs, u"Ł"_qs, IeRS2, u"01/03/2016"_qs, reais(10)}, std::nullopt);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->mensagem, u"O campo Série contém o caractere \"Ł\" (U+0141), que não pode ser gravado.\rRetire-o ou troque-o e tente novamente.");
    EXPECT_EQ(f->campo, CampoAnexo12::Serie);
    EXPECT_TRUE(dm().anxSelect(1, atual.chave()).isEmpty());

    // the editor's texts
    atual.dados.local = u"Porto Alegre"_qs;
    atual.dados.observacao = u"Nota enviada \U0001F4E7 por e-mail"_qs;
    // Only the complementary information holds a character outside Windows-1252 here, and the
    // result names that field with its code point.
    auto e = atual.verificarTextos();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->campo, CampoEditor::Observacao);
    EXPECT_TRUE(e->mensagem.startsWith(u"O campo 36. Informações Complementares contém o caractere \"\U0001F4E7\" (U+1F4E7)"));
    atual.dados.observacao = u"Açúcar, café e pão: “aspas” € …"_qs;   // all of them Windows-1252
    atual.dados.local = u"Gdańsk"_qs;
    // The observation now passes, so the remaining fault is in Local.
    e = atual.verificarTextos();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->campo, CampoEditor::Local);
    atual.dados.local = u"Porto Alegre"_qs;
    EXPECT_FALSE(atual.verificarTextos().has_value());

    // control characters: paragraphs only in the complementary information
    atual.dados.observacao = u"Primeira linha\r\nSegunda linha"_qs;
    // CR and LF are accepted in the complementary information.
    EXPECT_FALSE(atual.verificarTextos().has_value());
    // A NUL inside Local is refused with its own control-character message.
    atual.dados.local = QStringLiteral("Porto") + QChar(0) + QStringLiteral("Alegre");
    e = atual.verificarTextos();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->campo, CampoEditor::Local);
    EXPECT_EQ(e->mensagem,
              u"O campo Local contém um caractere de controle (U+0000), que não pode ser gravado.\rRetire-o e tente novamente.");
    atual.dados.local = u"Porto Alegre"_qs;
    // ESC is a control character other than CR or LF and is refused even in the complementary
    // information.
    atual.dados.observacao = u"Aviso\x1b[2J"_qs;
    e = atual.verificarTextos();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->campo, CampoEditor::Observacao);
}

// Runs in the 09/2016 regime, where the carried credit is set against the amount withheld.
TEST_F(ServicosDeclaracao, CreditoDoPeriodoAnteriorRecalculaOsTotais)
{
    // August 2016 leaves 20 to the next period; September was stored without it
    Declaracao agosto = declaracaoValida({UfSP, IeSP, 8, 2016});
    // August leaves 20 of credit, which September's stored row does not yet carry.
    agosto.crSeguinte = reais(20);
    gravar(agosto);
    Declaracao setembro = declaracaoValida({UfSP, IeSP, 9, 2016});
    setembro.retido = reais(100);
    setembro.crAnterior = Dinheiro();
    CalcularTotais(setembro, true);
    // Fixes the baseline, so that the 80 below can only come from reloading the credit.
    ASSERT_EQ(setembro.recolher, reais(100));
    gravar(setembro);

    // opened from the list: the carried credit replaces the stored one and the totals follow
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(setembro.chave));
    // Replaces the stored 0 by August's 20 and recomputes: 100 withheld - 20 = 80 due and to pay.
    atual.carregarCreditoAnterior();
    EXPECT_EQ(atual.dados.crAnterior, reais(20));
    EXPECT_EQ(atual.dados.recolher, reais(80));
    EXPECT_EQ(atual.dados.devido, reais(80));

    // created after a period with credit: the new row's totals carry it
    Declaracao dezembro = declaracaoValida({UfSP, IeSP, 12, 2016});
    dezembro.crSeguinte = reais(150);
    gravar(dezembro);
    DeclaracaoAtual nova(dm());
    // January is created right after December's 150 of credit.
    ASSERT_FALSE(CriarDeclaracao(dm(), interacao, {u"SP"_qs, IeSP, u"01"_qs, u"2017"_qs}, nova).has_value());
    EXPECT_EQ(nova.dados.crAnterior, reais(150));
    // With nothing withheld, the whole 150 carries on and nothing is paid.
    EXPECT_EQ(nova.dados.crSeguinte, reais(150));
    EXPECT_TRUE(nova.dados.recolher.zero());
}

TEST_F(ServicosDeclaracao, BibliotecaDeInscricoesAusenteTerminaASalvaDaLinha)
{
    // the checker is looked for in an empty folder (kept loaded once found: then nothing to see)
    QTemporaryDir vazia;
    // The previous value is kept so it can be restored on both exits below.
    const QByteArray antes = qgetenv("KEMST_PLUGINS");
    qputenv("KEMST_PLUGINS", QFile::encodeName(vazia.path()));
    bool carregada = true;
    try {
        // Probes the loader. If it does not throw, the library was loaded earlier in this process
        // and the empty folder cannot be observed.
        ValidaInscricaoEstadual(IeRS2, u"RS"_qs);
    } catch (const ErroCargaInscricao &) {
        carregada = false;
    }
    // Restored before GTEST_SKIP, which returns from the test.
    if (carregada) {
        qputenv("KEMST_PLUGINS", antes);
        GTEST_SKIP() << "biblioteca já carregada neste processo";
    }
    DeclaracaoAtual &atual = abrir(UfRS, IeRS, 3, 2016);
    // Annex 2 and annex 3 are both tried while the library cannot be loaded.
    const auto f1 = SalvarLinhaAnexo12(atual, interacao, 2, {u"1"_qs, {}, IeRS2, u"01/03/2016"_qs, reais(10)}, std::nullopt);
    const auto f3 = SalvarLinhaAnexo3(atual, {IeRS2, reais(100), reais(10)}, std::nullopt);
    // Restored before the ASSERTs, so a failing one cannot leave the variable pointing at the
    // temporary folder.
    qputenv("KEMST_PLUGINS", antes);
    ASSERT_TRUE(f1.has_value());
    EXPECT_EQ(f1->mensagem, u"Não foi possível carregar a DLL de validação das Inscrições Estaduais.");
    // A load failure is shown as an error, not as an ordinary refusal.
    EXPECT_EQ(f1->icone, Icone::Erro);
    EXPECT_EQ(f1->campo, CampoAnexo12::Inscricao);
    ASSERT_TRUE(f3.has_value());
    EXPECT_EQ(f3->mensagem, u"Não foi possível carregar a DLL de validação das Inscrições Estaduais.");
    EXPECT_EQ(f3->campo, CampoAnexo3::Inscricao);
    EXPECT_TRUE(dm().anxSelect(2, atual.chave()).isEmpty());
    EXPECT_TRUE(dm().anx3Select(atual.chave()).isEmpty());
}

TEST_F(ServicosDeclaracao, LinhaAnexo1GravaLevaTotalERecusaDuplicada)
{
    DeclaracaoAtual &atual = abrir(UfRS, IeRS, 3, 2016);
    // 30 + 20 in annex 1 gives a total of 50 returned.
    ASSERT_FALSE(SalvarLinhaAnexo12(atual, interacao, 1, {u"123"_qs, u"1"_qs, IeRS2, u"31/03/2016"_qs, reais(30)}, std::nullopt));
    // 1/1/2011 is accepted at the 01/2011 limit, and day and month are padded on storage.
    ASSERT_FALSE(SalvarLinhaAnexo12(atual, interacao, 1, {u"124"_qs, u"1"_qs, IeRS2, u"1/1/2011"_qs, reais(20)}, std::nullopt));
    EXPECT_EQ(atual.dados.devolucao, reais(50));
    EXPECT_EQ(atual.dados.devido, reais(50));   // 100 withheld less 50 returned
    EXPECT_EQ(atual.dados.recolher, reais(50));
    // Note numbers are stored padded to nine digits and dates as DDMMAAAA.
    const auto linhas = dm().anxSelect(1, atual.chave());
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0].numero, u"000000123");
    EXPECT_EQ(linhas[1].dataEmissao, u"01012011");

    // same number, registration and date with another series
    const auto dup = SalvarLinhaAnexo12(atual, interacao, 1, {u"123"_qs, u"2"_qs, IeRS2, u"31/03/2016"_qs, reais(5)}, std::nullopt);
    // The series is not part of a line's identity, so only number, registration and date make the
    // duplicate.
    ASSERT_TRUE(dup.has_value());
    EXPECT_EQ(dup->mensagem, u"Já existe um registro neste Anexo com os dados abaixo:    \r\rNota Fiscal: 000000123\r"
                             u"Inscrição Estadual: 4680001479\rData de Emissão: 31/03/2016\r\rVerifique e tente novamente.");
    EXPECT_EQ(dup->campo, CampoAnexo12::Numero);

    // changing a line is written against its old identity
    ASSERT_FALSE(SalvarLinhaAnexo12(atual, interacao, 1, {u"123"_qs, u"1"_qs, IeRS2, u"31/03/2016"_qs, reais(40)},
                                    ChaveLinhaAnexo12{u"000000123"_qs, IeRS2, u"31032016"_qs}));
    // The old key is written in stored form, padded number and DDMMAAAA. The value 30 becomes 40,
    // so 40 + 20 = 60.
    EXPECT_EQ(atual.dados.devolucao, reais(60));

    // deleting every line brings field 14 back to 0 and the totals with it
    interacao.responder(true);
    // One Yes is queued for each deletion's confirmation.
    interacao.responder(true);
    EXPECT_TRUE(ExcluirLinhaAnexo12(atual, interacao, 1, ChaveLinhaAnexo12{u"000000123"_qs, IeRS2, u"31032016"_qs}));
    EXPECT_TRUE(ExcluirLinhaAnexo12(atual, interacao, 1, ChaveLinhaAnexo12{u"000000124"_qs, IeRS2, u"01012011"_qs}));
    // With both lines gone, the return total is zero and 100 is to pay again.
    EXPECT_TRUE(atual.dados.devolucao.zero());
    EXPECT_EQ(atual.dados.recolher, reais(100));
    EXPECT_EQ(interacao.registros.back().texto, u"Confirma a exclusão do registro?     ");
    // nothing to delete: no question
    const auto perguntas = interacao.registros.size();
    // Without a key, false is returned before any question is asked.
    EXPECT_FALSE(ExcluirLinhaAnexo12(atual, interacao, 1, std::nullopt));
    EXPECT_EQ(interacao.registros.size(), perguntas);
}

TEST_F(ServicosDeclaracao, LinhaAnexo2ComInscricaoDaPropriaKemPergunta)
{
    DeclaracaoAtual &atual = abrir(UfRS, IeRS, 3, 2016);
    // The annex 2 line carries IeRS, the declaration's own registration.
    interacao.responder(false);
    auto f = SalvarLinhaAnexo12(atual, interacao, 2, {u"7"_qs, u"1"_qs, IeRS, u"10/03/2016"_qs, reais(8)}, std::nullopt);
    ASSERT_TRUE(f.has_value());
    // No leaves a failure without a message that points at the registration.
    EXPECT_FALSE(f->temMensagem());
    EXPECT_EQ(f->campo, CampoAnexo12::Inscricao);
    EXPECT_EQ(interacao.registros.back().texto, u"Confirma que esta Inscrição Estadual é a mesma da KEM?    ");
    EXPECT_EQ(interacao.registros.back().titulo, u"Pergunta");
    interacao.responder(true);
    f = SalvarLinhaAnexo12(atual, interacao, 2, {u"7"_qs, u"1"_qs, IeRS, u"10/03/2016"_qs, reais(8)}, std::nullopt);
    EXPECT_FALSE(f.has_value());
    // After Yes, annex 2 feeds the refund field with 8, where annex 1 feeds returns.
    EXPECT_EQ(atual.dados.ressarcim, reais(8));
}

// Trims, then pads digits to nine places. Text with no digits becomes nine zeros, and a ten-digit
// number is kept as it is.
TEST(NumeroNota, NormalizadoComZerosANove)
{
    EXPECT_EQ(normalizarNumeroNota(u"123"_qs), u"000000123");
    EXPECT_EQ(normalizarNumeroNota(u" 45 "_qs), u"000000045");
    EXPECT_EQ(normalizarNumeroNota(u"abc"_qs), u"000000000");
    EXPECT_EQ(normalizarNumeroNota(u"1234567890"_qs), u"1234567890");
}

// ------------------------------------------------------------------ annex 3 and field 38

TEST_F(ServicosDeclaracao, LinhaAnexo3RecusasEGravacao)
{
    using C = CampoAnexo3;
    DeclaracaoAtual &atual = abrir(UfRS, IeRS, 3, 2016);
    struct Caso {
        EntradaAnexo3 linha;
        const char16_t *mensagem;
        C campo;
    };
    // Missing ICMS is enough to refuse. Unlike annex 2, the own registration is refused outright
    // without asking. A base equal to the ICMS, 100 against 100, is refused.
    const Caso casos[] = {
        {{IeRS2, reais(100), std::nullopt}, u"Todos os campos devem ser preenchidos. Verifique e tente novamente. ", C::Inscricao},
        {{u"2243658793"_qs, reais(100), reais(10)}, u"A Inscrição Estadual está incorreta. Verifique e tente novamente.", C::Inscricao},
        {{IeRS, reais(100), reais(10)}, u"A Inscrição Estadual não pode ser a mesma da KEM-ST. Verifique e tente novamente.",
         C::Inscricao},
        {{IeRS2, reais(100), reais(100)},
         u"O Valor da Base de Cálculo deve ser maior do que o Valor do ICMS Destacado. Verifique e tente novamente. ", C::Base},
    };
    for (const Caso &c : casos) {
        const auto f = SalvarLinhaAnexo3(atual, c.linha, std::nullopt);
        ASSERT_TRUE(f.has_value()) << QString::fromUtf16(c.mensagem).toStdString();
        EXPECT_EQ(f->mensagem, QString::fromUtf16(c.mensagem));
        EXPECT_EQ(f->campo, c.campo);
    }
    EXPECT_FALSE(SalvarLinhaAnexo3(atual, {IeRS2, Dinheiro(), reais(5)}, std::nullopt));   // zero base passes
    // The same registration used again is refused as a new line.
    const auto dup = SalvarLinhaAnexo3(atual, {IeRS2, reais(50), reais(5)}, std::nullopt);
    ASSERT_TRUE(dup.has_value());
    EXPECT_EQ(dup->mensagem, u"A Inscrição Estadual 4680001479 já foi utilizada neste Anexo.\rVerifique e tente novamente.");
    EXPECT_FALSE(SalvarLinhaAnexo3(atual, {IeRS2, reais(50), reais(5)}, IeRS2));            // change of the same line
    // Only one line exists, rewritten from base 0 to 50, so the sums are 50 and 5, written with a
    // decimal comma.
    EXPECT_EQ(SomarAnexo3(dm(), atual.chave()), (QPair<QString, QString>{u"50,00"_qs, u"5,00"_qs}));
}

TEST_F(ServicosDeclaracao, Campo38NaoComLinhasDoAnexo3)
{
    DeclaracaoAtual &atual = abrir(UfRS, IeRS, 3, 2016);
    // Field 38 is set to Sim before the annex 3 line is written.
    atual.transferenciaSim();
    ASSERT_FALSE(SalvarLinhaAnexo3(atual, {IeRS2, reais(50), reais(5)}, std::nullopt));
    interacao.responder(false);
    EXPECT_TRUE(atual.transferenciaNao(interacao, true));   // No: back on "Sim", lines kept
    EXPECT_EQ(atual.dados.transferencia, u"S");
    EXPECT_EQ(interacao.registros.back().texto, u"Existem lançamentos gravados no Anexo III.     \rDeseja excluí-los?");
    EXPECT_EQ(dm().anx3Select(atual.chave()).size(), 1);
    interacao.responder(true);
    // With Yes queued, false is returned, the field goes to N and the annex 3 lines are deleted.
    EXPECT_FALSE(atual.transferenciaNao(interacao, true));
    EXPECT_EQ(atual.dados.transferencia, u"N");
    EXPECT_TRUE(dm().anx3Select(atual.chave()).isEmpty());
}

// ------------------------------------------------------------------ no-movement rule

TEST_F(ServicosDeclaracao, SemMovimentoNumaDeclaracaoVaziaNaoPergunta)
{
    DeclaracaoAtual atual(dm());
    ASSERT_FALSE(CriarDeclaracao(dm(), interacao, {u"SP"_qs, IeSP, u"05"_qs, u"2016"_qs}, atual));
    // A declaration just created has no amounts, so it is marked without asking.
    EXPECT_TRUE(atual.marcarSemMovimento(interacao));
    EXPECT_EQ(atual.dados.semMovimento, u"S");
    EXPECT_TRUE(interacao.registros.empty());
}

TEST_F(ServicosDeclaracao, SemMovimentoZeraValoresEApagaAnexos)
{
    DeclaracaoAtual &atual = abrir(UfRS, IeRS, 3, 2016);
    atual.dados.crAnterior = reais(7);
    atual.dados.icmsDevidoEc = reais(3);
    atual.distribuidor(true);
    atual.transferenciaSim();
    ASSERT_FALSE(SalvarLinhaAnexo3(atual, {IeRS2, reais(50), reais(5)}, std::nullopt));
    ASSERT_FALSE(SalvarLinhaAnexo12(atual, interacao, 1, {u"1"_qs, u"1"_qs, IeRS2, u"01/03/2016"_qs, reais(5)}, std::nullopt));
    ASSERT_FALSE(SalvarLinhaAnexo12(atual, interacao, 2, {u"1"_qs, u"1"_qs, IeRS2, u"01/03/2016"_qs, reais(5)}, std::nullopt));
    // Written straight through the data module, to show that the no-movement rule also deletes due
    // dates.
    dm().vencInsert({atual.chave(), u"10042016"_qs, reais(88), Dinheiro()});

    interacao.responder(false);
    // No returns false and leaves every amount and annex as it was.
    EXPECT_FALSE(atual.marcarSemMovimento(interacao));
    EXPECT_EQ(atual.dados.semMovimento, u"N");
    EXPECT_EQ(interacao.registros.back().texto, u"Você confirma que esta é uma KEM-ST sem movimento?     \rTodos os valores desta "
                                                u"KEM-ST, incluíndo seus Anexos, serão zerados.     ");

    interacao.responder(true);
    // Yes zeroes the amounts listed below, puts fields 38 and distributor back to N, and deletes
    // annexes and due dates.
    EXPECT_TRUE(atual.marcarSemMovimento(interacao));
    const Declaracao &d = atual.dados;
    EXPECT_EQ(d.semMovimento, u"S");
    EXPECT_EQ(d.transferencia, u"N");
    EXPECT_EQ(d.distribuidor, u"N");
    for (const Dinheiro &v : {d.produtos, d.ipi, d.despesas, d.baseProp, d.icmsProp, d.baseSubst, d.retido, d.devolucao,
                              d.ressarcim, d.autuacoes, d.devido, d.repasse, d.recolher, d.repasseOut})
        EXPECT_TRUE(v.zero());
    // The credit carried in and the EC 87/15 due amount survive the reset, and the recalculated
    // totals pass the 7 on as next credit.
    EXPECT_EQ(d.crAnterior, reais(7));
    EXPECT_EQ(d.crSeguinte, reais(7));   // recalculated: the credit goes on
    EXPECT_EQ(d.icmsDevidoEc, reais(3));
    EXPECT_TRUE(dm().vencSelect(atual.chave()).isEmpty());
    EXPECT_TRUE(dm().anxSelect(1, atual.chave()).isEmpty());
    EXPECT_TRUE(dm().anxSelect(2, atual.chave()).isEmpty());
    EXPECT_TRUE(dm().anx3Select(atual.chave()).isEmpty());
    EXPECT_EQ(interacao.registros.size(), 2u);   // the Annex 3 lines went without a question
}

// ------------------------------------------------------------------ editor fields

TEST_F(ServicosDeclaracao, CampoDataDentroDoPeriodoPermitido)
{
    DeclaracaoAtual &atual = abrir(UfSP, IeSP, 5, 2016);
    // Period 05/2016: 30/04/2016 is refused, and the message shows the period as 5/2016, without
    // padding.
    const auto antes = atual.sairDoCampoData(u"30/04/2016"_qs);
    ASSERT_TRUE(antes.has_value());
    EXPECT_EQ(antes->mensagem,
              u"Data anterior ao período da guia. Verifique e tente novamente. \r\rData entrada: 30/04/2016\rPeríodo da Guia: 5/2016");
    EXPECT_EQ(antes->campo, CampoEditor::Data);
    // For this period, 31/05/2022 is the last day accepted.
    EXPECT_FALSE(atual.sairDoCampoData(u"31/05/2022"_qs).has_value());
    const auto limite = atual.sairDoCampoData(u"01/06/2022"_qs);
    ASSERT_TRUE(limite.has_value());
    EXPECT_EQ(limite->mensagem, u"A Data da declaração superou o limite permitido.\r\rData limite: 05/2022");
    // An empty masked date is not refused on leaving the field.
    EXPECT_FALSE(atual.sairDoCampoData(u"  /  /    "_qs).has_value());
}

TEST_F(ServicosDeclaracao, IpiAcimaDosProdutosPerguntaUmaVez)
{
    DeclaracaoAtual &atual = abrir(UfSP, IeSP, 5, 2016);
    atual.dados.produtos = reais(100);
    atual.dados.ipi = reais(200);
    interacao.responder(false);
    // IPI 200 against products 100 asks a question; No keeps the cursor on IPI.
    auto f = atual.sairDoCampoIpi(interacao);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->campo, CampoEditor::Ipi);
    interacao.responder(true);
    EXPECT_FALSE(atual.sairDoCampoIpi(interacao).has_value());
    // The earlier Yes is remembered: a third exit asks nothing, leaving two questions in all.
    EXPECT_FALSE(atual.sairDoCampoIpi(interacao).has_value());
    EXPECT_EQ(interacao.registros.size(), 2u);
    EXPECT_EQ(interacao.registros[0].texto, u"Você confirma que o Valor do IPI é superior ao Valor dos Produtos?");
}

// ------------------------------------------------------------------ EC 87/15 annex

TEST_F(ServicosDeclaracao, AnexoEC87DoQX)
{
    DeclaracaoAtual &atual = abrir(CodigoUFQX, IeQX, 12, 2016);
    // For QX both dates are prefilled with the ninth of the month after 12/2016, and the cursor
    // starts on the ICMS amount.
    const NovaLinhaEC87 nova = NovaLinhaAnexoEC87(atual);
    EXPECT_EQ(nova.linha.dataIcms, u"09/01/2017");
    EXPECT_EQ(nova.linha.dataFcp, u"09/01/2017");
    EXPECT_EQ(nova.cursor, CampoEC87::ValorIcms);

    // a date other than the ninth of the next month: asked; No points at the ICMS date
    EntradaEC87 l{std::nullopt, u"10/01/2017"_qs, reais(40), {}, reais(4)};
    // 10/01/2017 is not the ninth, so QX asks; No returns a failure without a message, at the ICMS
    // date.
    auto f = SalvarLinhaAnexoEC87(atual, interacao, {std::nullopt, u"10/01/2017"_qs, reais(40), u"09/01/2017"_qs, reais(4)});
    ASSERT_TRUE(f.has_value());
    EXPECT_FALSE(f->temMensagem());
    EXPECT_EQ(f->campo, CampoEC87::DataIcms);
    EXPECT_EQ(interacao.registros.back().texto, u"Para o estado do QX as datas de Vencimento devem ser no dia 09 do mês subsequente "
                                                u"ao Período de Referência da KEM-ST.\r\rDeseja continuar mesmo assim?");
    interacao.responder(true);
    DatasEditorEC87 datas;
    // With Yes the line is saved, the FCP total becomes its FCP amount of 4, and the editor dates
    // come back as they were entered.
    f = SalvarLinhaAnexoEC87(atual, interacao, {std::nullopt, u"10/01/2017"_qs, reais(40), u"09/01/2017"_qs, reais(4)}, &datas);
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(atual.dados.totIcmsAmpara, reais(4));
    EXPECT_EQ(datas.icms, u"10/01/2017");
    EXPECT_EQ(datas.fcp, u"09/01/2017");

    // a second line is refused for QX
    f = SalvarLinhaAnexoEC87(atual, interacao, nova.linha);
    // A second line for QX is refused outright, even with the prefilled ninth.
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->mensagem, u"Para o estado do QX deve existir apenas um registro no Anexo EC 87/15.\rVerifique e tente novamente.");

    // deleting the only line: the FCP total goes back to 0
    const auto linhas = dm().anxEC87Select(atual.chave());
    ASSERT_EQ(linhas.size(), 1);
    interacao.responder(true);
    // Deleting by the stored line id, after a Yes, takes the FCP total back to zero.
    EXPECT_TRUE(ExcluirLinhaAnexoEC87(atual, interacao, linhas[0].id));
    EXPECT_TRUE(atual.dados.totIcmsAmpara.zero());
}

TEST_F(ServicosDeclaracao, AnexoEC87RecusasDeDatas)
{
    using C = CampoEC87;
    DeclaracaoAtual &atual = abrir(UfSP, IeSP, 3, 2017);
    // For SP the new line has empty dates and the cursor starts on the ICMS date.
    EXPECT_EQ(NovaLinhaAnexoEC87(atual).cursor, C::DataIcms);
    EXPECT_TRUE(NovaLinhaAnexoEC87(atual).linha.dataIcms.isEmpty());
    struct Caso {
        EntradaEC87 linha;
        const char16_t *mensagem;
        C campo;
    };
    // An empty mask asks for the date to be filled. 30/02 and a two-digit year are both invalid.
    // An FCP amount with an empty FCP date is reported as an invalid FCP date.
    const Caso casos[] = {
        {{std::nullopt, u"  /  /    "_qs, reais(1), {}, {}},
         u"O campo Data Venc. ICMS Devido deve ser preenchidos. Verifique e tente novamente. ", C::DataIcms},
        {{std::nullopt, u"30/02/2017"_qs, reais(1), {}, {}},
         u"A Data Venc. ICMS Devido não é uma data válida, verifique e tente novamente.", C::DataIcms},
        {{std::nullopt, u"10/04/17"_qs, reais(1), {}, {}},
         u"A Data Venc. ICMS Devido não é uma data válida, verifique e tente novamente.", C::DataIcms},
        {{std::nullopt, u"10/04/2017"_qs, reais(1), {}, reais(10)},
         u"A Data Vencimento FCP não é uma data válida, verifique e tente novamente.", C::DataFcp},
    };
    for (const Caso &c : casos) {
        const auto f = SalvarLinhaAnexoEC87(atual, interacao, c.linha);
        ASSERT_TRUE(f.has_value()) << QString::fromUtf16(c.mensagem).toStdString();
        EXPECT_EQ(f->mensagem, QString::fromUtf16(c.mensagem));
        EXPECT_EQ(f->campo, c.campo);
    }
    // other states take several lines; an FCP date may stay empty with a zero amount
    EXPECT_FALSE(SalvarLinhaAnexoEC87(atual, interacao, {std::nullopt, u"10/04/2017"_qs, reais(1), {}, {}}));
    // Several lines are allowed for SP. 1/5/2017 is stored as 01052017, and the missing ICMS
    // amount is stored as zero.
    EXPECT_FALSE(SalvarLinhaAnexoEC87(atual, interacao, {std::nullopt, u"1/5/2017"_qs, std::nullopt, u"01/05/2017"_qs, reais(2)}));
    const auto linhas = dm().anxEC87Select(atual.chave());
    ASSERT_EQ(linhas.size(), 2);
    // An FCP date left empty with no FCP amount is stored as empty text.
    EXPECT_EQ(linhas[0].dtVencAmpara, u"");
    EXPECT_EQ(linhas[1].dtVencIcms, u"01052017");
    EXPECT_TRUE(linhas[1].valIcmsPartilha.zero());
    // The FCP total is the sum over lines, 0 + 2.
    EXPECT_EQ(atual.dados.totIcmsAmpara, reais(2));
    // No question is asked for dates other than the ninth outside QX.
    EXPECT_TRUE(interacao.registros.empty());
}

// ------------------------------------------------------------------ due dates

TEST_F(ServicosDeclaracao, VencimentosAoSairDaData)
{
    DeclaracaoAtual &atual = abrir(UfSP, IeSP, 5, 2017);
    CaixasVencimento c;
    c[0].data = u"30/04/2017"_qs;
    // Box index 0; dates before 05/2017 are refused.
    auto f = SairDaDataVencimento(atual, c, 0);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->mensagem, u"A data informada é anterior ao período da Guia.\rVerifique e tente novamente.\r\rData informada: "
                           u"30/04/2017\rPeríodo da Guia: 05/2017");
    c[0].data = u"01/05/2017"_qs;
    // The first day of the period is accepted.
    EXPECT_FALSE(SairDaDataVencimento(atual, c, 0).has_value());
    c[0].data = u"10/06/2017"_qs;
    c[1].data = u"10/06/2017"_qs;
    // Box 1 repeats box 0's date. The field is the box index with true for its date, where false
    // points at its amount.
    f = SairDaDataVencimento(atual, c, 1);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->mensagem, u"Já existe um vencimento com a data 10/06/2017\rVerifique e tente novamente.");
    EXPECT_EQ(f->campo, (CampoVencimento{1, true}));
}

TEST_F(ServicosDeclaracao, VencimentosAoSalvar)
{
    DeclaracaoAtual &atual = abrir(UfSP, IeSP, 5, 2017);   // RECOLHER 100
    CaixasVencimento c;
    c[0].data = u"10/06/2017"_qs;
    c[2].data = u"10/06/2017"_qs;
    // Only the later of the two duplicate boxes is reported, and its message differs from the one
    // given on leaving the field.
    auto f = SalvarVencimentos(atual, interacao, c);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].mensagem, u"Já existe um vencimento com a data 10/06/2017.\rVerifique e tente novamente. ");
    EXPECT_EQ(f[0].campo, (CampoVencimento{2, true}));

    c[0].data = u"30/04/2017"_qs;
    c[2].data = u"01/03/2017"_qs;
    // Two boxes dated before the period give one failure each, in box order.
    f = SalvarVencimentos(atual, interacao, c);
    ASSERT_EQ(f.size(), 2);   // one warning per box before the period
    EXPECT_EQ(f[0].campo, (CampoVencimento{0, true}));
    EXPECT_EQ(f[1].campo, (CampoVencimento{2, true}));

    // total 90 against 100 to pay: Yes sends the cursor to the first amount, No saves
    c = {};
    // Boxes 1 and 3 total 60 + 30 = 90 against the 100 to pay.
    c[1] = {u"20/06/2017"_qs, reais(60), reais(3)};
    c[3] = {u"10/06/2017"_qs, reais(30), reais(2)};
    // A box without a date is ignored whatever its amounts, so its 500 does not enter the sum.
    c[4] = {{}, reais(500), reais(500)};   // no date: dropped
    interacao.responder(true);
    // Yes to correcting the instalments returns one failure at the first amount and writes
    // nothing.
    f = SalvarVencimentos(atual, interacao, c);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].campo, (CampoVencimento{0, false}));
    EXPECT_EQ(interacao.registros.back().texto, u"A soma dos valores a pagar em cada parcela difere do total do ICMS-ST a recolher.\r"
                                                u"Deseja corrigir as parcelas?");
    EXPECT_TRUE(dm().vencSelect(atual.chave()).isEmpty());
    interacao.responder(false);
    // No saves the instalments as they are and returns no failures.
    EXPECT_TRUE(SalvarVencimentos(atual, interacao, c).isEmpty());
    // The FCP amounts add up to 3 + 2 = 5.
    EXPECT_EQ(atual.recolherFcp, reais(5));

    // Stored instalments fill the first boxes in the order they were saved, whatever box they came
    // from.
    const CaixasVencimento lidas = CarregarVencimentos(dm(), atual.chave());
    EXPECT_EQ(lidas[0].data, u"20/06/2017");   // box 2 comes back in box 1, order kept
    EXPECT_EQ(lidas[0].icms, reais(60));
    EXPECT_EQ(lidas[1].data, u"10/06/2017");
    EXPECT_EQ(lidas[1].fcp, reais(2));
    EXPECT_TRUE(lidas[2].data.isEmpty());
    EXPECT_EQ(SomarVencimentosFCP(dm(), atual.chave()), reais(5));

    // all dates empty: every instalment goes, RECOLHERFCP stays as it was
    EXPECT_TRUE(SalvarVencimentos(atual, interacao, CaixasVencimento{}).isEmpty());
    EXPECT_TRUE(dm().vencSelect(atual.chave()).isEmpty());
    // Saving with every date empty deletes all instalments but leaves the FCP amount to pay at 5.
    EXPECT_EQ(atual.recolherFcp, reais(5));
}

} // namespace
