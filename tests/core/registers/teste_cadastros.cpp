// Taxpayer and declarer registers: checks in order, saves, deletions, list order.
#include "apoio/ambiente_teste.h"
#include "storage/auxiliares.h"
#include "registers/cadastro_contribuinte.h"
#include "registers/cadastro_declarante.h"
#include "storage/dmkemst.h"
#include "registers/listas_cadastros.h"

#include <functional>

using namespace kemst;

namespace {

// Baseline contributor entry that every test changes from; with SP in both UF fields it is later
// found under state code 35, which the other tests use as the key together with the IE.
EntradaContribuinte contribuinteValido()
{
    EntradaContribuinte e;
    e.uffav = QStringLiteral("SP");
    e.cgcte = QStringLiteral("110042490114");
    e.cnpj = QStringLiteral("11222333000181");
    e.nome = QStringLiteral("Comercial Andrade Ltda");
    e.endereco = QStringLiteral("Rua das Flores, 10");
    e.municipio = QStringLiteral("Campinas");
    e.uf = QStringLiteral("SP");
    e.cep = QStringLiteral("13010100");
    e.ddd = QStringLiteral("19");
    e.fone = QStringLiteral("32345678");
    return e;
}

// Baseline declarer entry; its CPF, 52998224725, is the key later passed to declSelect, declExists
// and ExcluirDeclarantes.
EntradaDeclarante declaranteValido()
{
    EntradaDeclarante e;
    e.cpf = QStringLiteral("52998224725");
    e.nome = QStringLiteral("Maria Souza");
    e.cargo = QStringLiteral("Contadora");
    e.dddFone = QStringLiteral("51");
    e.fone = QStringLiteral("32101234");
    e.email = QStringLiteral("maria@empresa.com.br");
    return e;
}

// Builds a declaration tied to the contributor key (guf, cgcte) and to a declarer CPF, with the
// fixed 6 and 2016 completing the key; inserting one is what makes both registers refuse deletion
// below.
Declaracao declaracao(int guf, const QString &cgcte, qint64 cpf)
{
    Declaracao d;
    d.chave = {guf, cgcte, 6, 2016};
    d.cpfDeclarante = cpf;
    d.cnpjContribuinte = 11222333000181;
    d.data = QStringLiteral("01072016");
    return d;
}

// Each test gets the database chosen by usarBanco() before dm() is first reached, so the data
// module is created against that database.
class Cadastros : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
    }
};

} // namespace

// Each case breaks one or two fields so that only the first check reached may answer; for example,
// emptying both the IE and the UF must give the IE message, proving the IE is checked before the
// UF. Messages must match exactly, including the five trailing spaces and the "\r" line break in
// the character messages.
TEST_F(Cadastros, ContribuinteParaNaPrimeiraFalhaComMensagemECampo)
{
    struct Caso {
        const char *nome;
        std::function<void(EntradaContribuinte &)> mudar;
        QString mensagem;
        CampoContribuinte campo;
    };
    const std::vector<Caso> casos = {
        {"IE vazia (antes da UF vazia)", [](auto &e) { e.cgcte = QStringLiteral("  "); e.uffav.clear(); },
         QStringLiteral("O campo Inscrição Estadual deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::CGCTE},
        {"IE de outro estado", [](auto &e) { e.cgcte = QStringLiteral("110042490115"); },
         QStringLiteral("Inscrição Estadual inválida para o Estado selecionado. Verifique e tente novamente.     "), CampoContribuinte::CGCTE},
        {"QX começando com 096 passa pela verificação", [](auto &e) { e.uffav = QStringLiteral("QX"); e.cgcte = QStringLiteral("0969999999"); },
         QStringLiteral("Inscrição Estadual inválida para o Estado selecionado. Verifique e tente novamente.     "), CampoContribuinte::CGCTE},
        {"CNPJ vazio", [](auto &e) { e.cnpj = QStringLiteral(" "); },
         QStringLiteral("O campo CNPJ deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::CNPJ},
        {"CNPJ com dígito errado", [](auto &e) { e.cnpj = QStringLiteral("11222333000182"); },
         QStringLiteral("O CNPJ está incorreto. Verifique e tente novamente.     "), CampoContribuinte::CNPJ},
        {"razão social", [](auto &e) { e.nome.clear(); e.endereco.clear(); },
         QStringLiteral("O campo Razao Social deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::Nome},
        {"endereço", [](auto &e) { e.endereco = QStringLiteral("   "); },
         QStringLiteral("O campo Endereço deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::Endereco},
        {"município", [](auto &e) { e.municipio.clear(); },
         QStringLiteral("O campo Município deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::Municipio},
        {"UF", [](auto &e) { e.uf.clear(); },
         QStringLiteral("O campo UF deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::UF},
        {"CEP", [](auto &e) { e.cep.clear(); },
         QStringLiteral("O campo CEP deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::CEP},
        {"telefone", [](auto &e) { e.fone.clear(); },
         QStringLiteral("O campo Telefone deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::Fone},
        // text the database's code page cannot hold: refused before anything is written
        {"razão social com letra fora do Windows-1252", [](auto &e) { e.nome = QStringLiteral("Łódź Comércio"); e.cnpj.clear(); },
         QStringLiteral("O campo Razão Social contém o caractere \"Ł\" (U+0141), que não pode ser gravado.\rRetire-o ou troque-o e tente novamente."),
         CampoContribuinte::Nome},
        {"município com emoji colado", [](auto &e) { e.municipio = QStringLiteral("Campinas \U0001F600"); },
         QStringLiteral("O campo Município contém o caractere \"\U0001F600\" (U+1F600), que não pode ser gravado.\rRetire-o ou troque-o e tente novamente."),
         CampoContribuinte::Municipio},
        {"endereço com tabulação", [](auto &e) { e.endereco = QStringLiteral("Rua A\t100"); },
         QStringLiteral("O campo Endereço contém um caractere de controle (U+0009), que não pode ser gravado.\rRetire-o e "
                        "tente novamente."),
         CampoContribuinte::Endereco},
    };
    // Every case starts from a fresh valid entry, so no change leaks into the next case;
    // ASSERT_TRUE stops the loop at the first entry that saves when it should have been refused.
    for (const Caso &c : casos) {
        EntradaContribuinte e = contribuinteValido();
        c.mudar(e);
        const ResultadoGravacao<CampoContribuinte> r = SalvarContribuinte(dm(), e);
        ASSERT_TRUE(r.has_value()) << c.nome;
        EXPECT_EQ(r->mensagem, c.mensagem) << c.nome;
        EXPECT_EQ(r->titulo, QStringLiteral("Atenção")) << c.nome;
        EXPECT_EQ(r->campo, c.campo) << c.nome;
    }
    // No case reached the table: every refusal happens before anything is written.
    EXPECT_TRUE(dm().contGrid().isEmpty());
}

// The DDD may be empty. For UF QX an IE starting with 900 is accepted by its prefix even though it
// fails the digit check, while 800 gets no such pass and is refused.
TEST_F(Cadastros, ContribuinteSemDDDEQXCom900SaoAceitos)
{
    EntradaContribuinte e = contribuinteValido();
    e.ddd.clear();
    EXPECT_FALSE(verificarContribuinte(e).has_value());
    e.uffav = QStringLiteral("QX");
    e.cgcte = QStringLiteral("9009999999"); // not valid for the checker, accepted by its prefix
    EXPECT_FALSE(verificarContribuinte(e).has_value());
    e.cgcte = QStringLiteral("8009999999");
    EXPECT_TRUE(verificarContribuinte(e).has_value());
}

// The CNPJ is typed with dots, slash and dash but stored as the number 11222333000181; the empty
// DDD is stored as no value, and the CEP text becomes the integer 13010100.
TEST_F(Cadastros, ContribuinteGravadoEDepoisAtualizadoPelaChave)
{
    EntradaContribuinte e = contribuinteValido();
    e.cnpj = QStringLiteral("11.222.333/0001-81");
    e.ddd.clear();
    ASSERT_FALSE(SalvarContribuinte(dm(), e).has_value());
    auto c = dm().contSelect(35, QStringLiteral("110042490114"));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->cnpj, 11222333000181);
    EXPECT_FALSE(c->dddFone.has_value());
    EXPECT_EQ(c->cep, 13010100);
    EXPECT_EQ(c->uf, 35);

    // Saving again under the same key (state 35, same IE) replaces the row instead of adding one,
    // as the single row in contGrid shows.
    e.nome = QStringLiteral("Comercial Andrade S.A.");
    ASSERT_FALSE(SalvarContribuinte(dm(), e).has_value());
    // rollback() here discards nothing, so the new name seen afterwards proves SalvarContribuinte
    // committed its own work.
    dm().rollback(); // the save committed: nothing to lose
    const auto todos = dm().contGrid();
    ASSERT_EQ(todos.size(), 1);
    EXPECT_EQ(todos[0].nome, QStringLiteral("Comercial Andrade S.A."));
}

// Contributor a is linked to a declaration and b, under QX (stored as 20), is not; one
// confirmation covers both, then a single error is shown for a, and b is still deleted.
TEST_F(Cadastros, ExclusaoDeContribuinteComDeclaracaoSegueParaOProximo)
{
    EntradaContribuinte a = contribuinteValido();
    EntradaContribuinte b = contribuinteValido();
    b.uffav = QStringLiteral("QX");
    b.cgcte = QStringLiteral("9000000012");
    b.nome = QStringLiteral("Outra");
    ASSERT_FALSE(SalvarContribuinte(dm(), a).has_value());
    ASSERT_FALSE(SalvarContribuinte(dm(), b).has_value());
    ASSERT_FALSE(SalvarDeclarante(dm(), declaranteValido()).has_value());
    dm().kemstInsert(declaracao(35, QStringLiteral("110042490114"), 52998224725));
    dm().commit();

    // Makes the next confirmation answer Yes.
    interacao.responder(true);
    // The call returns true even though one of the two contributors could not be deleted.
    EXPECT_TRUE(ExcluirContribuintes(dm(), interacao, {{35, QStringLiteral("110042490114")}, {20, QStringLiteral("9000000012")}}));
    ASSERT_EQ(interacao.registros.size(), 2u);
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Confirmação"));
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("2 Contribuinte(s) selecionada(s). Deseja excluir?    "));
    EXPECT_EQ(interacao.registros[1].titulo, QStringLiteral("Erro"));
    EXPECT_EQ(interacao.registros[1].texto, QStringLiteral("Não é possível excluir um Contribuinte associado a uma KEM-ST.     "));
    EXPECT_TRUE(dm().contExists(35, QStringLiteral("110042490114")));
    EXPECT_FALSE(dm().contExists(20, QStringLiteral("9000000012")));

    // nothing selected; and "No" deletes nothing
    interacao.registros.clear();
    // An empty selection returns false and records the NenhumSelecionado message as the first
    // record.
    EXPECT_FALSE(ExcluirContribuintes(dm(), interacao, {}));
    EXPECT_EQ(interacao.registros.at(0).texto, msgcontribuinte::NenhumSelecionado);
    // With No as the answer, ExcluirDeclarantes returns false and the declarer stays.
    interacao.responder(false);
    EXPECT_FALSE(ExcluirDeclarantes(dm(), interacao, {52998224725}));
    EXPECT_TRUE(dm().declExists(52998224725));
}

// Same pattern as the contributor checks. The cases show the order: an empty CPF wins over an
// empty name, and an empty phone wins over a wrong CPF check digit. An empty DDD reuses the
// Telefone message but points at the DDDFone field.
TEST_F(Cadastros, DeclaranteParaNaPrimeiraFalhaComMensagemECampo)
{
    struct Caso {
        const char *nome;
        std::function<void(EntradaDeclarante &)> mudar;
        QString mensagem;
        CampoDeclarante campo;
    };
    const std::vector<Caso> casos = {
        {"CPF", [](auto &e) { e.cpf.clear(); e.nome.clear(); },
         QStringLiteral("O campo CPF deve ser preenchido. Verifique e tente novamente.     "), CampoDeclarante::CPF},
        {"nome", [](auto &e) { e.nome = QStringLiteral(" "); },
         QStringLiteral("O campo Nome deve ser preenchido. Verifique e tente novamente.     "), CampoDeclarante::Nome},
        {"cargo", [](auto &e) { e.cargo.clear(); },
         QStringLiteral("O campo Cargo deve ser preenchido. Verifique e tente novamente.     "), CampoDeclarante::Cargo},
        {"telefone antes do CPF errado", [](auto &e) { e.fone.clear(); e.cpf = QStringLiteral("52998224726"); },
         QStringLiteral("O campo Telefone deve ser preenchido. Verifique e tente novamente.     "), CampoDeclarante::Fone},
        {"CPF errado", [](auto &e) { e.cpf = QStringLiteral("52998224726"); },
         QStringLiteral("O CPF está incorreto. Verifique e tente novamente.     "), CampoDeclarante::CPF},
        {"e-mail vazio", [](auto &e) { e.email.clear(); },
         QStringLiteral("E-Mail Incorreto. Verifique e tente novamente.     "), CampoDeclarante::Email},
        {"e-mail sem domínio", [](auto &e) { e.email = QStringLiteral("maria@"); },
         QStringLiteral("E-Mail Incorreto. Verifique e tente novamente.     "), CampoDeclarante::Email},
        {"DDD do telefone", [](auto &e) { e.dddFone.clear(); },
         QStringLiteral("O campo Telefone deve ser preenchido. Verifique e tente novamente.     "), CampoDeclarante::DDDFone},
        {"cargo com byte indefinido do Windows-1252", [](auto &e) { e.cargo = QStringLiteral("Contadora") + QChar(0x81); },
         QStringLiteral("O campo Cargo contém o caractere \"") + QChar(0x81)
             + QStringLiteral("\" (U+0081), que não pode ser gravado.\rRetire-o ou troque-o e tente novamente."),
         CampoDeclarante::Cargo},
        // control characters (NUL included) would travel into reports and files
        {"nome com NUL", [](auto &e) { e.nome = QStringLiteral("Maria") + QChar(0) + QStringLiteral("Souza"); },
         QStringLiteral("O campo Nome contém um caractere de controle (U+0000), que não pode ser gravado.\rRetire-o e tente "
                        "novamente."),
         CampoDeclarante::Nome},
        {"e-mail com quebra de linha", [](auto &e) { e.email = QStringLiteral("maria@exemplo.com.br\n"); },
         QStringLiteral("O campo E-Mail contém um caractere de controle (U+000A), que não pode ser gravado.\rRetire-o e "
                        "tente novamente."),
         CampoDeclarante::Email},
    };
    // Fresh valid entry per case, as in the contributor loop; only the message and the field are
    // compared here, not the title.
    for (const Caso &c : casos) {
        EntradaDeclarante e = declaranteValido();
        c.mudar(e);
        const ResultadoGravacao<CampoDeclarante> r = SalvarDeclarante(dm(), e);
        ASSERT_TRUE(r.has_value()) << c.nome;
        EXPECT_EQ(r->mensagem, c.mensagem) << c.nome;
        EXPECT_EQ(r->campo, c.campo) << c.nome;
    }
    // No refused declarer reached the table.
    EXPECT_TRUE(dm().declGrid().isEmpty());
}

// A declarer saved without fax right after one with fax must get no fax values of its own. The
// masked CPF "111.444.777-35" is stored as 11144477735, and "3210-9999" as 32109999.
TEST_F(Cadastros, DeclaranteSemFaxDepoisDeOutroComFax)
{
    EntradaDeclarante a = declaranteValido();
    a.cpf = QStringLiteral("111.444.777-35");
    a.dddFax = QStringLiteral("51");
    a.fax = QStringLiteral("3210-9999");
    ASSERT_FALSE(SalvarDeclarante(dm(), a).has_value());
    ASSERT_FALSE(SalvarDeclarante(dm(), declaranteValido()).has_value());
    const auto com = dm().declSelect(11144477735);
    const auto sem = dm().declSelect(52998224725);
    ASSERT_TRUE(com && sem);
    EXPECT_EQ(com->nroFax, 32109999);
    EXPECT_FALSE(sem->dddFax.has_value());
    EXPECT_FALSE(sem->nroFax.has_value());
}

// Two declarers are selected and only 52998224725 is linked to a declaration. The texts show one
// confirmation and one error, and the free one is deleted.
TEST_F(Cadastros, ExclusaoDeDeclaranteComDeclaracao)
{
    ASSERT_FALSE(SalvarContribuinte(dm(), contribuinteValido()).has_value());
    EntradaDeclarante livre = declaranteValido();
    livre.cpf = QStringLiteral("11144477735");
    ASSERT_FALSE(SalvarDeclarante(dm(), declaranteValido()).has_value());
    ASSERT_FALSE(SalvarDeclarante(dm(), livre).has_value());
    dm().kemstInsert(declaracao(35, QStringLiteral("110042490114"), 52998224725));
    dm().commit();
    interacao.responder(true);
    EXPECT_TRUE(ExcluirDeclarantes(dm(), interacao, {52998224725, 11144477735}));
    EXPECT_EQ(interacao.textos(),
              (QStringList{QStringLiteral("2 Declarante(s) selecionada(s). Deseja excluir?    "),
                           QStringLiteral("Não é possível excluir um Declarante associado a uma KEM-ST.     ")}));
    EXPECT_TRUE(dm().declExists(52998224725));
    EXPECT_FALSE(dm().declExists(11144477735));
}

// Checks the list sorting used by the grid columns against a small set whose orders differ per
// column.
TEST(ListasCadastros, OrdemPortuguesaNumericaEDecrescente)
{
    auto cont = [](const char *nome, const char *cgcte, qint64 cnpj) {
        Contribuinte c;
        c.nome = QString::fromUtf8(nome);
        c.cgcte = QString::fromUtf8(cgcte);
        c.cnpj = cnpj;
        return c;
    };
    QVector<Contribuinte> v{cont("Bruno", "100", 3), cont("Ândrea", "99", 1), cont("alberto", "1000", 2),
                            cont("Álvaro", "5", 4)};
    auto nomes = [&] {
        QStringList l;
        for (const auto &c : v)
            l << c.nome;
        return l.join(u',');
    };
    // Name order ignores case and accents: "alberto" comes before "Álvaro" because "alb" sorts
    // before "alv", and both come before "Ândrea" and "Bruno".
    ordenarContribuintes(v, ColRazaoSocial, false);
    EXPECT_EQ(nomes(), QStringLiteral("alberto,Álvaro,Ândrea,Bruno"));
    ordenarContribuintes(v, ColRazaoSocial, true);
    EXPECT_EQ(nomes(), QStringLiteral("Bruno,Ândrea,Álvaro,alberto"));
    // The IE sorts as a number, giving 5, 99, 100, 1000. As text "1000" and "100" would come
    // before "5".
    ordenarContribuintes(v, ColCGCTE, false);
    EXPECT_EQ(nomes(), QStringLiteral("Álvaro,Ândrea,Bruno,alberto"));
    // Descending CNPJ gives 4, 3, 2, 1, so Álvaro comes first.
    ordenarContribuintes(v, ColCNPJ, true);
    EXPECT_EQ(nomes(), QStringLiteral("Álvaro,Bruno,alberto,Ândrea"));
    // A CNPJ of 4 is padded with zeros to 14 digits and masked as 00.000.000/0000-04.
    EXPECT_EQ(textoContribuinte(v[0], ColCNPJ), QStringLiteral("00.000.000/0000-04"));
}
