// Every fixed screen of the program, compiled at build time from the screen sources in this folder.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "console/crunched.h"
#include "screens/catalogue_places.h"

namespace quorvix {

// Every image's place comes from its source: <Stem>Column, <Stem>Row, <Stem>Width, <Stem>Height and
// <Stem>Offset (the byte offset of its top-left cell), the stem being the name without "Image":
// MainMenuOffset, ConfirmBoxOffset, IoErrorBoxColumn, ApplicationPage1Row, OpeningScreenWidth...

// The opening screen: rows of cells, each a character byte and an attribute byte.
extern const std::array<uint8_t, OpeningScreenWidth * OpeningScreenHeight * 2> OpeningScreenCells;

extern const CrunchedImage MainMenuImage;
extern const CrunchedImage GeneralInfoImage1;
extern const CrunchedImage GeneralInfoImage2;
extern const CrunchedImage RulesImage;
extern const CrunchedImage StructureImage1;
extern const CrunchedImage StructureImage2;
extern const CrunchedImage ConferenceFrameImage;
extern const CrunchedImage SystemFrameImage;
extern const CrunchedImage CouncilImage1;
extern const CrunchedImage CouncilImage2;
extern const CrunchedImage CouncilImage3;
extern const CrunchedImage MethodsImage1;
extern const CrunchedImage MethodsImage2;
extern const CrunchedImage MethodsImage3;
extern const CrunchedImage MethodsImage4;
extern const CrunchedImage MethodsImage5;
extern const CrunchedImage MethodsImage6;
extern const CrunchedImage MethodsImage7;
extern const CrunchedImage NewcomerImage1;
extern const CrunchedImage NewcomerImage2;
extern const CrunchedImage ApplicationIntroImage;
extern const CrunchedImage ApplicationPage1Image;
extern const CrunchedImage ApplicationPage2Image;
extern const CrunchedImage ApplicationPage3Image;
extern const CrunchedImage SubmissionImage;
extern const CrunchedImage ConfirmBoxImage;
extern const CrunchedImage NodelistFrameImage;
extern const CrunchedImage IoErrorBoxImage;

struct ScreenEntry {
    const char* name;
    const CrunchedImage* image;  // null for the opening screen
    uint8_t column, row;         // top-left cell on the screen
    uint8_t width, height;
};
// Every screen, the opening screen first.
extern const std::span<const ScreenEntry> ScreenCatalogue;

}  // namespace quorvix
