-- The workshop's own identity (one row), customers and their vehicles.

CREATE TABLE workshop (
  id integer PRIMARY KEY NOT NULL CHECK (id = 1),
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 2 AND 120),
  phone text NOT NULL DEFAULT '' CHECK (length(phone) <= 30),
  email text NOT NULL DEFAULT '' CHECK (length(email) <= 160),
  address text NOT NULL DEFAULT '' CHECK (length(address) <= 500),
  logo text CHECK (logo IS NULL OR length(logo) <= 2800000),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

INSERT INTO workshop (id, name) VALUES (1, 'Minha oficina');

CREATE TABLE customers (
  id text PRIMARY KEY NOT NULL,
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 2 AND 120),
  document text NOT NULL DEFAULT '' CHECK (length(document) <= 14),
  phone text NOT NULL DEFAULT '' CHECK (length(phone) <= 30),
  email text NOT NULL DEFAULT '' CHECK (length(email) <= 160),
  address text NOT NULL DEFAULT '' CHECK (length(address) <= 500),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 2000),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE vehicles (
  id text PRIMARY KEY NOT NULL,
  customer_id text NOT NULL REFERENCES customers (id) ON DELETE RESTRICT,
  plate text NOT NULL UNIQUE CHECK (length(plate) = 7 AND plate = upper(plate)),
  brand text NOT NULL CHECK (length(trim(brand)) BETWEEN 1 AND 60),
  model text NOT NULL CHECK (length(trim(model)) BETWEEN 1 AND 80),
  year integer CHECK (year IS NULL OR year BETWEEN 1900 AND 2100),
  color text NOT NULL DEFAULT '' CHECK (length(color) <= 40),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 2000),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE UNIQUE INDEX customers_document ON customers (document) WHERE document <> '';
CREATE INDEX vehicles_customer ON vehicles (customer_id);
CREATE INDEX customers_name ON customers (name COLLATE NOCASE);
