#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace plat;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(IniFile, ReadsSectionsAndKeysInAnyLetterCase) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/Pdv.ini";
    WriteFile(path, "; comment\r\n[CONFIGURAÇÃO]\r\n LOGANTIGO = SIM \r\n[Banco de Dados]\nIP=10.0.0.1\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("configuração", "logantigo", ""), "SIM");
    EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "ip", ""), "10.0.0.1");
    EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "PORTA", "5432"), "5432");
    EXPECT_EQ(ini.ReadString("NADA", "IP", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("BANCO DE DADOS", "IP", 7), 7);
}

TEST(IniFile, FindsTheFileIgnoringLetterCase) {
    testsupport::TempDir dir;
    WriteFile(dir.path() + "/PDV.INI", "[A]\nk=v\n");
    EXPECT_EQ(IniFile(dir.path() + "/Pdv.ini").ReadString("a", "K", ""), "v");
}

TEST(IniFile, ReadsWindows1252Files) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/x.ini";
    WriteFile(path, "[CONFIGURA\xC7\xC3O]\r\nNOME=Jo\xE3o\r\n");
    EXPECT_EQ(IniFile(path).ReadString("CONFIGURAÇÃO", "NOME", ""), "João");
}

TEST(IniFile, WritingKeepsOtherLinesAndAddsMissingOnes) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/s.ini";
    WriteFile(path, "; keep me\r\n[BANCO DE DADOS]\r\nIP=1.2.3.4\r\nPORTA=5432\r\n\r\n[OUTRA]\r\nX=1\r\n");
    IniFile ini(path);
    ini.WriteString("banco de dados", "ip", "127.0.0.1");
    ini.WriteString("BANCO DE DADOS", "NOME_BASE", "posto");
    ini.WriteString("NOVA", "K", "v");
    EXPECT_EQ(ReadFile(path),
              "; keep me\r\n[BANCO DE DADOS]\r\nip=127.0.0.1\r\nPORTA=5432\r\nNOME_BASE=posto\r\n\r\n[OUTRA]\r\nX=1\r\n"
              "\r\n[NOVA]\r\nK=v\r\n");
    EXPECT_EQ(IniFile(path).ReadString("NOVA", "k", ""), "v");
}

TEST(Paths, MapsStationPathsUnderTheRootInAnyLetterCase) {
    testsupport::TempRoot root;
    ForceDirectories(root.path() + "/LOG");
    EXPECT_EQ(MapPath("C:\\Moskari\\LOG\\Pumptagio\\"), root.path() + "/LOG/Pumptagio/");
    EXPECT_EQ(MapPath("C:\\MOSKARI\\Log\\PDV\\"), root.path() + "/LOG/PDV/");
    EXPECT_EQ(MapPath("c:\\moskari\\Conf\\Ip.ini"), root.path() + "/Conf/Ip.ini");
    EXPECT_EQ(MapPath("D:\\other\\x"), "D:/other/x");
}
