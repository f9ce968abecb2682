#pragma once
// Who makes the program, as its information records, settings and mail name them.
constexpr const char* kMakerAuthor = "Skelvarin Tech";
constexpr const char* kMakerEmail = "support@skelvarin.example";
constexpr const char* kMakerWeb = "https://www.skelvarin.example/";
constexpr const char* kMakerFaceBook = "https://www.skelvarin.example/fb";
