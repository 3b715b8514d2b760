// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// kemst importar-v2 run as a user runs it: exit status, what it prints, the system's own
// rules deciding the inconsistency flag, and the steps chosen with --somente.
#include "apoio/ambiente_teste.h"

#include "storage/dmkemst.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using Saida = kemst::teste::SaidaKemst;

class ComandoImportarV2 : public kemst::teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
    }
    QString base() const { return kemst::teste::pastaFixtures() + QStringLiteral("/v2/base"); }
    qint64 contar(const QString &sql)
    {
        auto l = dm().conexao().consultarUm(sql);
        return l ? l->inteiro(0) : -1;
    }
};

TEST_F(ComandoImportarV2, ImportaComPassosEscolhidosEValidaPelasRegrasDoSistema)
{
    // without a folder and without KemSTv2.ini: the opening warning, status 1
    Saida s = kemst({"importar-v2"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.err.contains("Não foi encontrado o arquivo de configuração da KEM-ST v2.")) << s.err.toStdString();
    EXPECT_EQ(kemst({"importar-v2", base(), "--somente", "declarantes,outros"}).codigo, 1);
    s = kemst({"importar-v2", home()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.err.contains("Não foi encontrado o arquivo do banco de dados correspondente ao cadastro."));

    // only the registers
    s = kemst({"importar-v2", base(), "--somente", "declarantes,contribuintes"});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("Declarantes: 2 incluído(s), 0 atualizado(s).")) << s.out.toStdString();
    EXPECT_TRUE(s.out.contains("Contribuintes: 2 incluído(s), 0 atualizado(s)."));
    EXPECT_FALSE(s.out.contains("KEM-ST:"));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM KEMST"), 0);
    fecharDm();

    // then everything, keeping what exists
    s = kemst({"importar-v2", base(), "--sem-sobrepor"});
    EXPECT_EQ(s.codigo, 2) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("Declarantes: 0 incluído(s), 0 atualizado(s).")) << s.out.toStdString();
    EXPECT_TRUE(s.out.contains("KEM-ST: 3 incluída(s), 0 atualizada(s), 0 mantida(s); 2 cadastro(s) criado(s) a partir delas."));
    EXPECT_TRUE(s.out.contains("Vencimentos: 4; linhas de anexo: 5."));
    EXPECT_TRUE(s.err.contains("Não foi possível criar os cadastros de Contribuite ou Declarante."));
    EXPECT_TRUE(s.err.contains("ERRO KEM: UF-MG ANO-2017 MES-3 CGC-0620001230077"));
    EXPECT_TRUE(s.err.contains("Registro 4 de Kemst.dbf não importado: "));
    EXPECT_TRUE(s.err.contains("Importação Concluída."));
    // the flag follows the findings the system's rules stored
    EXPECT_EQ(contar("SELECT COUNT(*) FROM KEMST"), 3);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM KEMST K WHERE (K.INCONSISTENTE = 'S') <> EXISTS (SELECT 1 FROM KEMSTERROS E WHERE "
                     "E.GUF = K.GUF AND E.GCGCTE = K.GCGCTE AND E.GMES = K.GMES AND E.GANO = K.GANO)"),
              0);
    EXPECT_GT(contar("SELECT COUNT(*) FROM KEMSTERROS"), 0);
}

} // namespace
