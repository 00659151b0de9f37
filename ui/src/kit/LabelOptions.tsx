// One <option> per entry of a label table, in the table's order (or only the codes given).
import type { LabelTable } from "../lib/labels";

export function LabelOptions({ labels, codes }: { labels: LabelTable; codes?: readonly string[] }) {
  return (
    <>
      {(codes ?? Object.keys(labels)).map((code) => (
        <option key={code} value={code}>
          {labels[code] ?? code}
        </option>
      ))}
    </>
  );
}
