// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// kemst copia-saida (the copy on exit for a scheduler) and kemst excluir, run as a user
// runs them.
#include "apoio/ambiente_teste.h"

#include "maintenance/arquivo_copia.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using Saida = kemst::teste::SaidaKemst;

// Each test gets its own database, and SetUp calls dm() and then fecharDm() before any kemst run,
// in that order.
class ComandosCopia : public kemst::teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        fecharDm();
    }
    // Only plain files matching *.zip, sorted by name, so two calls over an unchanged folder give
    // equal lists; the end of the first test compares two such lists.
    QStringList zips(const QString &pasta) const { return QDir(pasta).entryList({"*.zip"}, QDir::Files, QDir::Name); }
};

TEST_F(ComandosCopia, CopiaSaidaComRodizioEDesligada)
{
    const QString pasta = home() + "/preventiva";
    QDir().mkpath(pasta);
    kemst::CriarConfig("Backup", "CaminhoCP", pasta + "/");
    kemst::CriarConfig("Backup", "Quantidade", "2");
    // Three old copies dated five, four and three days back (k = 0, 1, 2), so velha2.zip is the
    // newest of them and velha0.zip the oldest.
    for (int k = 0; k < 3; ++k) {
        QFile f(pasta + QString("/velha%1.zip").arg(k));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.setFileTime(QDateTime::currentDateTime().addDays(-5 + k), QFileDevice::FileModificationTime);
    }
    // With Quantidade 2 the rotation counts the new copy: of four zips, velha0 and velha1 are
    // removed, and velha2 and the new copy stay.
    Saida s = kemst({"copia-saida"});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    const QStringList agora = zips(pasta);
    ASSERT_EQ(agora.size(), 2) << agora.join('|').toStdString();
    EXPECT_TRUE(agora.contains("velha2.zip"));
    // Standard output carries only the path of the new copy, and its zip comment must be present
    // and accepted by comentarioValido.
    const QString nova = s.out.trimmed();
    EXPECT_TRUE(QFile::exists(nova)) << nova.toStdString();
    const auto comentario = kemst::arquivo_copia::lerComentario(nova);
    ASSERT_TRUE(comentario.has_value());
    EXPECT_TRUE(kemst::comentarioValido(*comentario));

    // Once turned off, copia-saida ends with status 8, says no copy was made, and adds or removes
    // no zip.
    kemst::CriarConfig("Backup", "Ativo", "Nao");
    s = kemst({"copia-saida"});
    EXPECT_EQ(s.codigo, 8);
    EXPECT_TRUE(s.err.contains("nenhuma cópia feita")) << s.err.toStdString();
    EXPECT_EQ(zips(pasta), agora);
}

TEST_F(ComandosCopia, ExcluirPedeConfirmacao)
{
    const QString fixture = kemst::teste::pastaFixtures() + "/import/sistema_proprio.txt";
    // The fixture holds two declarations, SP and RS; the import ends with status 2 but stores
    // both.
    ASSERT_EQ(kemst({"importar", fixture}).codigo, 2);
    // Without --sim the question is answered no: status 8, and the SP declaration is still listed
    // afterwards.
    Saida s = kemst({"excluir", "--uf", "SP"});
    EXPECT_EQ(s.codigo, 8);
    EXPECT_TRUE(s.err.contains("1 KEM-ST(s) selecionada(s). Deseja excluir?")) << s.err.toStdString();
    EXPECT_TRUE(kemst({"listar", "--uf", "SP"}).out.contains("1 KEM-ST."));
    s = kemst({"--sim", "excluir", "--uf", "SP"});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("1 KEM-ST excluída(s).")) << s.out.toStdString();
    EXPECT_FALSE(kemst({"listar", "--uf", "SP"}).out.contains("1 KEM-ST."));
    EXPECT_TRUE(kemst({"listar", "--uf", "RS"}).out.contains("1 KEM-ST."));
    // validation of what is left goes through the same shared rule
    s = kemst({"validar"});
    // The one declaration left, RS, is validated and found inconsistent, which gives status 2.
    EXPECT_EQ(s.codigo, 2);
    EXPECT_TRUE(s.out.contains("1 KEM-ST validada(s), 1 inconsistente(s).")) << s.out.toStdString();
}

} // namespace
