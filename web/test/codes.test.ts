// The page's half of the contract with the native side: codes.json lists what
// the native side sends (its tests check that), and here every listed code has
// its place in the page's maps, no map holds a code that is not listed, and
// every text a pop-up shows exists in each language.
import { describe, expect, it } from "vitest";
import { launchPanels, modpackStateCodes, popupCodes, popupTexts } from "../src/lib/codes";
import { en, ru, ua } from "../src/i18n/texts";

const sorted = (codes: readonly string[]) => [...codes].sort();

describe("codes from the native side", () => {
  it("each pop-up has its text in en, ru and ua, and the page words no other", () => {
    expect(sorted(Object.keys(popupTexts))).toEqual(sorted(popupCodes));
    for (const [popup, key] of Object.entries(popupTexts)) {
      for (const [lng, table] of Object.entries({ en, ru, ua })) {
        expect(table[key]?.trim(), `${popup} in ${lng}`).toBeTruthy();
      }
    }
  });

  it("each state of the selected modpack has its launch panel, and the page knows no other", () => {
    expect(sorted(Object.keys(launchPanels))).toEqual(sorted(modpackStateCodes));
  });
});
