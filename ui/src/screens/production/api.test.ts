import { describe, expect, it } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import { productionApi } from "./api";

describe("productionApi", () => {
  it("refuses a production filter that fails its schema without sending", async () => {
    const host = installDesktop(() => Promise.resolve({}));
    await expect(productionApi.load({ view: "orders" })).rejects.toBeInstanceOf(Error);
    expect(host).not.toHaveBeenCalled();
  });
});
