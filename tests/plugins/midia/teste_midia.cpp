// GerarMidiaQXD as the generation uses it: opened by file name, entry points looked up.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Gerar = int (*)(const char *, const char *, const char *, const char *, const char *, const char *, const char *,
                      const char *, const char *, const char *, const char *, const char *, const char *, const char *,
                      char *);
using Verificar = int (*)(const char *, const char *, char *);

class Midia : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib = dlopen(KEMST_MIDIA, RTLD_NOW);
        ASSERT_TRUE(lib) << dlerror();
        gerar = reinterpret_cast<Gerar>(dlsym(lib, "GerarMidiaQxdEx"));
        verificar = reinterpret_cast<Verificar>(dlsym(lib, "VerificarMidiaQxd"));
        ASSERT_TRUE(gerar && verificar);
        dir = std::filesystem::temp_directory_path() / ("midia-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "KST03.TXT", std::ios::binary) << "A0KST03\r\n\r\n";
        std::ofstream(dir / "compkst.txt", std::ios::binary) << "recibo\r\n";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        if (lib)
            dlclose(lib);
    }
    int chamar(const std::string &a1, const char *acesso, char *erro)
    {
        return gerar(a1.c_str(), (dir / "saida.QXD").c_str(), (dir / "compkst.txt").c_str(), "CL_PADRAO", "KEMST03",
                     "KEM-ST v3", acesso, "01", "3", "0", "0", "RS", "012017", "QXD-KEMST03-CHAVE1", erro);
    }
    void *lib = nullptr;
    Gerar gerar = nullptr;
    Verificar verificar = nullptr;
    std::filesystem::path dir;
};

TEST_F(Midia, ProducesASealedArchiveThatVerifies)
{
    char erro[255] = "x";
    ASSERT_NE(chamar((dir / "KST03.TXT").string() + ",txt,1", "KST03ACESS", erro), 1) << erro;
    EXPECT_STREQ(erro, "");
    const std::string saida = (dir / "saida.QXD").string();
    EXPECT_EQ(verificar(saida.c_str(), "QXD-KEMST03-CHAVE1", erro), 0) << erro;
    EXPECT_EQ(verificar(saida.c_str(), "QXD-KEMST03-CHAVE2", erro), 1);
    EXPECT_STREQ(erro, "O selo do arquivo de transmiss\xe3o n\xe3o confere com a chave.") << "Windows-1252 text";

    // the declaration text inside, byte for byte; a changed entry no longer verifies
    int e = 0;
    zip_t *z = zip_open(saida.c_str(), 0, &e);
    ASSERT_TRUE(z);
    zip_file_t *f = zip_fopen(z, "KST03.TXT", 0);
    ASSERT_TRUE(f);
    char buf[64] = {};
    EXPECT_EQ(zip_fread(f, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "A0KST03\r\n\r\n");
    zip_fclose(f);
    static const char outro[] = "A0KST04\r\n\r\n";
    zip_source_t *s = zip_source_buffer(z, outro, 11, 0);
    ASSERT_GE(zip_file_add(z, "KST03.TXT", s, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(z), 0);
    EXPECT_EQ(verificar(saida.c_str(), "QXD-KEMST03-CHAVE1", erro), 1);
    EXPECT_STREQ(erro, "O conte\xfa" "do de KST03.TXT n\xe3o confere com o manifesto.");
}

TEST_F(Midia, ReportsFailuresWithResultOne)
{
    char erro[255] = {};
    EXPECT_EQ(chamar((dir / "KST03.TXT").string(), "KST03ACESS", erro), 1);
    EXPECT_NE(std::string(erro).find(",txt,1"), std::string::npos) << erro;
    EXPECT_EQ(chamar((dir / "falta.TXT").string() + ",txt,1", "KST03ACESS", erro), 1);
    EXPECT_NE(std::string(erro).find("falta.TXT"), std::string::npos) << erro;
    EXPECT_EQ(chamar((dir / "KST03.TXT").string() + ",txt,1", "curto", erro), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "saida.QXD"));
}

} // namespace
