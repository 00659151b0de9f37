-- Additive commercial metadata; unknown values remain unknown, not zero-cost stock.

ALTER TABLE inventory_products ADD COLUMN product_type text NOT NULL DEFAULT 'unclassified'
  CHECK (product_type IN ('unclassified', 'part', 'material'));
ALTER TABLE inventory_products ADD COLUMN category text NOT NULL DEFAULT ''
  CHECK (length(category) <= 80);
ALTER TABLE inventory_products ADD COLUMN manufacturer_reference text NOT NULL DEFAULT ''
  CHECK (length(manufacturer_reference) <= 120);
ALTER TABLE inventory_products ADD COLUMN location text NOT NULL DEFAULT ''
  CHECK (length(location) <= 120);
ALTER TABLE inventory_products ADD COLUMN acquisition_cost_cents integer
  CHECK (acquisition_cost_cents IS NULL OR acquisition_cost_cents BETWEEN 0 AND 9000000000);
ALTER TABLE inventory_products ADD COLUMN suggested_price_cents integer
  CHECK (suggested_price_cents IS NULL OR suggested_price_cents BETWEEN 0 AND 9000000000);

CREATE INDEX inventory_products_category ON inventory_products(category COLLATE NOCASE);
