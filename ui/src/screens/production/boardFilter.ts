// The production board's filter, checked strictly before it is sent.
import { z } from "zod";

export const boardFilterSchema = z.strictObject({
  view: z.enum(["orders", "tasks"]),
  columns: z.enum(["status", "stage"]),
  query: z.string().max(200),
  order_employee: z.string(),
  task_employee: z.string(),
  specialty: z.string().max(80),
  stage: z.string(),
  priority: z.string(),
  blocked: z.string(),
  due: z.string(),
  column_offsets: z.record(z.string(), z.int().min(0).max(1_000_000)),
  status: z.string(),
  from: z.string(),
  until: z.string(),
  today: z.string(),
  include_terminal: z.boolean(),
  limit_per_column: z.int().min(1).max(1000),
});

export type BoardFilter = z.infer<typeof boardFilterSchema>;
