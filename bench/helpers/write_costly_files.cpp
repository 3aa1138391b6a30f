// Writes every costly file of the bounded-cost checks into a folder, one
// file per case named by its number, and lists "NUMBER<TAB>NAME" on standard
// output, for benchmarks that run the tool, the image-viewer loader and
// Python on them as separate processes.
//   write_costly_files DIR
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "support/costly_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_costly_files DIR\n";
        return 2;
    }
    std::vector<wpgtest::CostlyFile> files = wpgtest::costlyFiles();
    for (wpgtest::CostlyFile& more : wpgtest::costlyToConvert()) {
        bool listed = false;
        for (const wpgtest::CostlyFile& file : files) listed = listed || file.name == more.name;
        if (!listed) files.push_back(std::move(more));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/" + std::to_string(i) + ".wpg";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(files[i].bytes.data()),
                  static_cast<std::streamsize>(files[i].bytes.size()));
        if (!out.flush()) {
            std::cerr << "write_costly_files: cannot write " << path << "\n";
            return 1;
        }
        std::cout << i << '\t' << files[i].name << '\n';
    }
    return 0;
}
