#include "tests/lookup/print/Golden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lookup/print/SingleEntry.h"

namespace printtest {

zipdb::ZipRecord Zip(std::string_view zipCode, std::string_view state, std::string_view area,
                     std::string_view city, std::string_view county, std::string_view areaCode) {
    zipdb::ZipRecord zip;
    zip.SetZipCode(zipCode);
    zip.SetState(state);
    zip.SetArea(area);
    zip.SetCity(city);
    zip.SetCounty(county);
    zip.SetAreaCode(areaCode);
    return zip;
}

zipdb::ExtraRecord Extra(std::string_view taxNum, std::string_view notes) {
    zipdb::ExtraRecord extra;
    extra.SetTaxNum(taxNum);
    extra.SetNotes(notes);
    return extra;
}

void PrintSampleEntry(print::Printer& printer) {
    zipdb::MemoRecord memo;
    memo.SetMemoText("Call the post office first.\r\nAsk for Mrs. Miller.\r\nOK\r\n   ");
    print::PrintSingleEntry(
        printer, "Tax Rate:", Zip("49085", "MI", "Saint Joseph", "Saint Joseph", "Berrien", "269"),
        Extra("  6% state sales tax  ", "Seasonal office, open May to October"), memo);
}

std::string GoldenText(std::string_view name) {
    std::ifstream in(std::filesystem::path(PRINT_TEST_DIR) / name, std::ios::binary);
    EXPECT_TRUE(in) << "missing expected file " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> GoldenLines(std::string_view name) {
    const std::string text = GoldenText(name);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << name << " does not end with a line end";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void ExpectGolden(const std::vector<std::string>& lines, std::string_view name) {
    const std::vector<std::string> expected = GoldenLines(name);
    if (lines == expected) return;
    const std::filesystem::path actual = std::string(name) + ".actual";
    std::ofstream out(std::filesystem::path(PRINT_TEST_OUTPUT) / actual, std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
    std::size_t i = 0;
    while (i < lines.size() && i < expected.size() && lines[i] == expected[i]) ++i;
    ADD_FAILURE() << name << ": line " << i + 1 << " differs (printed "
                  << (i < lines.size() ? "'" + lines[i] + "'" : "no more lines") << ", expected "
                  << (i < expected.size() ? "'" + expected[i] + "'" : "no more lines") << "); "
                  << lines.size() << " lines printed, " << expected.size()
                  << " expected; the printed lines are in "
                  << (std::filesystem::path(PRINT_TEST_OUTPUT) / actual).string();
}

}  // namespace printtest
