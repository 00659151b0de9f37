-- Acréscimo apenas: nenhum UPDATE em veículos ou vistorias legadas.

CREATE TABLE employees (
  id text PRIMARY KEY NOT NULL,
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 2 AND 120),
  role text NOT NULL DEFAULT '' CHECK (length(role) <= 80),
  phone text NOT NULL DEFAULT '' CHECK (length(phone) <= 30),
  email text NOT NULL DEFAULT '' CHECK (length(email) <= 160),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 2000),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  archived_at text
) STRICT;

ALTER TABLE inspections ADD COLUMN employee_id text REFERENCES employees (id) ON DELETE RESTRICT;

CREATE TABLE vehicle_brands (
  id text PRIMARY KEY NOT NULL,
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 60),
  normalized_key text NOT NULL UNIQUE CHECK (length(normalized_key) > 0),
  custom integer NOT NULL DEFAULT 1 CHECK (custom IN (0, 1))
) STRICT;

CREATE TABLE vehicle_models (
  id text PRIMARY KEY NOT NULL,
  brand_id text NOT NULL REFERENCES vehicle_brands (id) ON DELETE RESTRICT,
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 80),
  normalized_key text NOT NULL CHECK (length(normalized_key) > 0),
  custom integer NOT NULL DEFAULT 1 CHECK (custom IN (0, 1)),
  UNIQUE (brand_id, normalized_key)
) STRICT;

CREATE TABLE vehicle_colors (
  id text PRIMARY KEY NOT NULL,
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 40),
  normalized_key text NOT NULL UNIQUE CHECK (length(normalized_key) > 0),
  custom integer NOT NULL DEFAULT 1 CHECK (custom IN (0, 1))
) STRICT;

CREATE INDEX employees_status_name ON employees (archived_at, name);
CREATE INDEX inspections_employee ON inspections (employee_id, created_at DESC);

CREATE TRIGGER employees_no_delete
BEFORE DELETE ON employees
BEGIN
  SELECT RAISE(ABORT, 'employee_no_delete');
END;

-- An archived employee's data may change only in the statement that restores it.
CREATE TRIGGER employees_archived_edit_guard
BEFORE UPDATE ON employees
WHEN OLD.archived_at IS NOT NULL AND NEW.archived_at IS NOT NULL
  AND (NEW.name IS NOT OLD.name OR NEW.role IS NOT OLD.role OR NEW.phone IS NOT OLD.phone
       OR NEW.email IS NOT OLD.email OR NEW.notes IS NOT OLD.notes)
BEGIN
  SELECT RAISE(ABORT, 'employee_archived');
END;

-- These run before the reference is tested, so an unknown employee reads as inactive.
CREATE TRIGGER inspection_employee_insert_guard
BEFORE INSERT ON inspections
WHEN NEW.employee_id IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM employees WHERE id = NEW.employee_id AND archived_at IS NULL)
BEGIN
  SELECT RAISE(ABORT, 'employee_inactive');
END;

CREATE TRIGGER inspection_employee_change_guard
BEFORE UPDATE OF employee_id ON inspections
WHEN NEW.employee_id IS NOT OLD.employee_id AND NEW.employee_id IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM employees WHERE id = NEW.employee_id AND archived_at IS NULL)
BEGIN
  SELECT RAISE(ABORT, 'employee_inactive');
END;

-- A completed inspection names an active employee whose name is exactly its responsible.
CREATE TRIGGER inspection_employee_completion_guard
BEFORE UPDATE OF status ON inspections
WHEN OLD.status = 'draft' AND NEW.status = 'completed'
  AND NOT EXISTS (
    SELECT 1 FROM employees
    WHERE id = NEW.employee_id AND archived_at IS NULL AND name = NEW.responsible
  )
BEGIN
  SELECT RAISE(ABORT, 'inspection_employee_required');
END;

CREATE TRIGGER inspection_employee_completed_insert_guard
BEFORE INSERT ON inspections
WHEN NEW.status = 'completed'
  AND NOT EXISTS (
    SELECT 1 FROM employees
    WHERE id = NEW.employee_id AND archived_at IS NULL AND name = NEW.responsible
  )
BEGIN
  SELECT RAISE(ABORT, 'inspection_employee_required');
END;

-- Catálogo inicial ilustrativo e expansível; não representa cobertura completa.
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-volkswagen', 'Volkswagen', 'volkswagen', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-volkswagen-gol', 'seed-brand-volkswagen', 'Gol', 'gol', 0),
  ('seed-brand-volkswagen-polo', 'seed-brand-volkswagen', 'Polo', 'polo', 0),
  ('seed-brand-volkswagen-voyage', 'seed-brand-volkswagen', 'Voyage', 'voyage', 0),
  ('seed-brand-volkswagen-fox', 'seed-brand-volkswagen', 'Fox', 'fox', 0),
  ('seed-brand-volkswagen-golf', 'seed-brand-volkswagen', 'Golf', 'golf', 0),
  ('seed-brand-volkswagen-tcross', 'seed-brand-volkswagen', 'T-Cross', 'tcross', 0),
  ('seed-brand-volkswagen-nivus', 'seed-brand-volkswagen', 'Nivus', 'nivus', 0),
  ('seed-brand-volkswagen-saveiro', 'seed-brand-volkswagen', 'Saveiro', 'saveiro', 0),
  ('seed-brand-volkswagen-amarok', 'seed-brand-volkswagen', 'Amarok', 'amarok', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-fiat', 'Fiat', 'fiat', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-fiat-uno', 'seed-brand-fiat', 'Uno', 'uno', 0),
  ('seed-brand-fiat-palio', 'seed-brand-fiat', 'Palio', 'palio', 0),
  ('seed-brand-fiat-argo', 'seed-brand-fiat', 'Argo', 'argo', 0),
  ('seed-brand-fiat-mobi', 'seed-brand-fiat', 'Mobi', 'mobi', 0),
  ('seed-brand-fiat-cronos', 'seed-brand-fiat', 'Cronos', 'cronos', 0),
  ('seed-brand-fiat-pulse', 'seed-brand-fiat', 'Pulse', 'pulse', 0),
  ('seed-brand-fiat-strada', 'seed-brand-fiat', 'Strada', 'strada', 0),
  ('seed-brand-fiat-toro', 'seed-brand-fiat', 'Toro', 'toro', 0),
  ('seed-brand-fiat-fiorino', 'seed-brand-fiat', 'Fiorino', 'fiorino', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-chevrolet', 'Chevrolet', 'chevrolet', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-chevrolet-onix', 'seed-brand-chevrolet', 'Onix', 'onix', 0),
  ('seed-brand-chevrolet-prisma', 'seed-brand-chevrolet', 'Prisma', 'prisma', 0),
  ('seed-brand-chevrolet-celta', 'seed-brand-chevrolet', 'Celta', 'celta', 0),
  ('seed-brand-chevrolet-corsa', 'seed-brand-chevrolet', 'Corsa', 'corsa', 0),
  ('seed-brand-chevrolet-classic', 'seed-brand-chevrolet', 'Classic', 'classic', 0),
  ('seed-brand-chevrolet-cruze', 'seed-brand-chevrolet', 'Cruze', 'cruze', 0),
  ('seed-brand-chevrolet-tracker', 'seed-brand-chevrolet', 'Tracker', 'tracker', 0),
  ('seed-brand-chevrolet-s10', 'seed-brand-chevrolet', 'S10', 's10', 0),
  ('seed-brand-chevrolet-spin', 'seed-brand-chevrolet', 'Spin', 'spin', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-ford', 'Ford', 'ford', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-ford-ka', 'seed-brand-ford', 'Ka', 'ka', 0),
  ('seed-brand-ford-fiesta', 'seed-brand-ford', 'Fiesta', 'fiesta', 0),
  ('seed-brand-ford-focus', 'seed-brand-ford', 'Focus', 'focus', 0),
  ('seed-brand-ford-ecosport', 'seed-brand-ford', 'EcoSport', 'ecosport', 0),
  ('seed-brand-ford-fusion', 'seed-brand-ford', 'Fusion', 'fusion', 0),
  ('seed-brand-ford-ranger', 'seed-brand-ford', 'Ranger', 'ranger', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-toyota', 'Toyota', 'toyota', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-toyota-corolla', 'seed-brand-toyota', 'Corolla', 'corolla', 0),
  ('seed-brand-toyota-etios', 'seed-brand-toyota', 'Etios', 'etios', 0),
  ('seed-brand-toyota-yaris', 'seed-brand-toyota', 'Yaris', 'yaris', 0),
  ('seed-brand-toyota-hilux', 'seed-brand-toyota', 'Hilux', 'hilux', 0),
  ('seed-brand-toyota-sw4', 'seed-brand-toyota', 'SW4', 'sw4', 0),
  ('seed-brand-toyota-corollacross', 'seed-brand-toyota', 'Corolla Cross', 'corollacross', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-honda', 'Honda', 'honda', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-honda-civic', 'seed-brand-honda', 'Civic', 'civic', 0),
  ('seed-brand-honda-city', 'seed-brand-honda', 'City', 'city', 0),
  ('seed-brand-honda-fit', 'seed-brand-honda', 'Fit', 'fit', 0),
  ('seed-brand-honda-hrv', 'seed-brand-honda', 'HR-V', 'hrv', 0),
  ('seed-brand-honda-wrv', 'seed-brand-honda', 'WR-V', 'wrv', 0),
  ('seed-brand-honda-crv', 'seed-brand-honda', 'CR-V', 'crv', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-hyundai', 'Hyundai', 'hyundai', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-hyundai-hb20', 'seed-brand-hyundai', 'HB20', 'hb20', 0),
  ('seed-brand-hyundai-hb20s', 'seed-brand-hyundai', 'HB20S', 'hb20s', 0),
  ('seed-brand-hyundai-creta', 'seed-brand-hyundai', 'Creta', 'creta', 0),
  ('seed-brand-hyundai-tucson', 'seed-brand-hyundai', 'Tucson', 'tucson', 0),
  ('seed-brand-hyundai-i30', 'seed-brand-hyundai', 'i30', 'i30', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-renault', 'Renault', 'renault', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-renault-kwid', 'seed-brand-renault', 'Kwid', 'kwid', 0),
  ('seed-brand-renault-sandero', 'seed-brand-renault', 'Sandero', 'sandero', 0),
  ('seed-brand-renault-logan', 'seed-brand-renault', 'Logan', 'logan', 0),
  ('seed-brand-renault-duster', 'seed-brand-renault', 'Duster', 'duster', 0),
  ('seed-brand-renault-oroch', 'seed-brand-renault', 'Oroch', 'oroch', 0),
  ('seed-brand-renault-captur', 'seed-brand-renault', 'Captur', 'captur', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-nissan', 'Nissan', 'nissan', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-nissan-march', 'seed-brand-nissan', 'March', 'march', 0),
  ('seed-brand-nissan-versa', 'seed-brand-nissan', 'Versa', 'versa', 0),
  ('seed-brand-nissan-kicks', 'seed-brand-nissan', 'Kicks', 'kicks', 0),
  ('seed-brand-nissan-sentra', 'seed-brand-nissan', 'Sentra', 'sentra', 0),
  ('seed-brand-nissan-frontier', 'seed-brand-nissan', 'Frontier', 'frontier', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-peugeot', 'Peugeot', 'peugeot', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-peugeot-206', 'seed-brand-peugeot', '206', '206', 0),
  ('seed-brand-peugeot-207', 'seed-brand-peugeot', '207', '207', 0),
  ('seed-brand-peugeot-208', 'seed-brand-peugeot', '208', '208', 0),
  ('seed-brand-peugeot-2008', 'seed-brand-peugeot', '2008', '2008', 0),
  ('seed-brand-peugeot-3008', 'seed-brand-peugeot', '3008', '3008', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-citroen', 'Citroën', 'citroen', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-citroen-c3', 'seed-brand-citroen', 'C3', 'c3', 0),
  ('seed-brand-citroen-c4', 'seed-brand-citroen', 'C4', 'c4', 0),
  ('seed-brand-citroen-aircross', 'seed-brand-citroen', 'Aircross', 'aircross', 0),
  ('seed-brand-citroen-c4cactus', 'seed-brand-citroen', 'C4 Cactus', 'c4cactus', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-jeep', 'Jeep', 'jeep', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-jeep-renegade', 'seed-brand-jeep', 'Renegade', 'renegade', 0),
  ('seed-brand-jeep-compass', 'seed-brand-jeep', 'Compass', 'compass', 0),
  ('seed-brand-jeep-commander', 'seed-brand-jeep', 'Commander', 'commander', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-mitsubishi', 'Mitsubishi', 'mitsubishi', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-mitsubishi-l200', 'seed-brand-mitsubishi', 'L200', 'l200', 0),
  ('seed-brand-mitsubishi-asx', 'seed-brand-mitsubishi', 'ASX', 'asx', 0),
  ('seed-brand-mitsubishi-outlander', 'seed-brand-mitsubishi', 'Outlander', 'outlander', 0),
  ('seed-brand-mitsubishi-pajero', 'seed-brand-mitsubishi', 'Pajero', 'pajero', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-kia', 'Kia', 'kia', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-kia-picanto', 'seed-brand-kia', 'Picanto', 'picanto', 0),
  ('seed-brand-kia-cerato', 'seed-brand-kia', 'Cerato', 'cerato', 0),
  ('seed-brand-kia-soul', 'seed-brand-kia', 'Soul', 'soul', 0),
  ('seed-brand-kia-sportage', 'seed-brand-kia', 'Sportage', 'sportage', 0),
  ('seed-brand-kia-sorento', 'seed-brand-kia', 'Sorento', 'sorento', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-mercedesbenz', 'Mercedes-Benz', 'mercedesbenz', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-mercedesbenz-classea', 'seed-brand-mercedesbenz', 'Classe A', 'classea', 0),
  ('seed-brand-mercedesbenz-classec', 'seed-brand-mercedesbenz', 'Classe C', 'classec', 0),
  ('seed-brand-mercedesbenz-gla', 'seed-brand-mercedesbenz', 'GLA', 'gla', 0),
  ('seed-brand-mercedesbenz-sprinter', 'seed-brand-mercedesbenz', 'Sprinter', 'sprinter', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-bmw', 'BMW', 'bmw', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-bmw-serie1', 'seed-brand-bmw', 'Série 1', 'serie1', 0),
  ('seed-brand-bmw-serie3', 'seed-brand-bmw', 'Série 3', 'serie3', 0),
  ('seed-brand-bmw-x1', 'seed-brand-bmw', 'X1', 'x1', 0),
  ('seed-brand-bmw-x3', 'seed-brand-bmw', 'X3', 'x3', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-audi', 'Audi', 'audi', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-audi-a3', 'seed-brand-audi', 'A3', 'a3', 0),
  ('seed-brand-audi-a4', 'seed-brand-audi', 'A4', 'a4', 0),
  ('seed-brand-audi-q3', 'seed-brand-audi', 'Q3', 'q3', 0),
  ('seed-brand-audi-q5', 'seed-brand-audi', 'Q5', 'q5', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-volvo', 'Volvo', 'volvo', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-volvo-xc40', 'seed-brand-volvo', 'XC40', 'xc40', 0),
  ('seed-brand-volvo-xc60', 'seed-brand-volvo', 'XC60', 'xc60', 0),
  ('seed-brand-volvo-xc90', 'seed-brand-volvo', 'XC90', 'xc90', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-caoachery', 'Caoa Chery', 'caoachery', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-caoachery-tiggo5x', 'seed-brand-caoachery', 'Tiggo 5X', 'tiggo5x', 0),
  ('seed-brand-caoachery-tiggo7', 'seed-brand-caoachery', 'Tiggo 7', 'tiggo7', 0),
  ('seed-brand-caoachery-tiggo8', 'seed-brand-caoachery', 'Tiggo 8', 'tiggo8', 0),
  ('seed-brand-caoachery-arrizo6', 'seed-brand-caoachery', 'Arrizo 6', 'arrizo6', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-byd', 'BYD', 'byd', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-byd-dolphin', 'seed-brand-byd', 'Dolphin', 'dolphin', 0),
  ('seed-brand-byd-dolphinmini', 'seed-brand-byd', 'Dolphin Mini', 'dolphinmini', 0),
  ('seed-brand-byd-songplus', 'seed-brand-byd', 'Song Plus', 'songplus', 0),
  ('seed-brand-byd-yuanplus', 'seed-brand-byd', 'Yuan Plus', 'yuanplus', 0),
  ('seed-brand-byd-seal', 'seed-brand-byd', 'Seal', 'seal', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-gwm', 'GWM', 'gwm', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-gwm-havalh6', 'seed-brand-gwm', 'Haval H6', 'havalh6', 0),
  ('seed-brand-gwm-ora03', 'seed-brand-gwm', 'Ora 03', 'ora03', 0);
INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES
  ('seed-brand-suzuki', 'Suzuki', 'suzuki', 0);
INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES
  ('seed-brand-suzuki-jimny', 'seed-brand-suzuki', 'Jimny', 'jimny', 0),
  ('seed-brand-suzuki-vitara', 'seed-brand-suzuki', 'Vitara', 'vitara', 0),
  ('seed-brand-suzuki-swift', 'seed-brand-suzuki', 'Swift', 'swift', 0);
INSERT INTO vehicle_colors (id, name, normalized_key, custom) VALUES
  ('seed-color-branco', 'Branco', 'branco', 0),
  ('seed-color-preto', 'Preto', 'preto', 0),
  ('seed-color-prata', 'Prata', 'prata', 0),
  ('seed-color-cinza', 'Cinza', 'cinza', 0),
  ('seed-color-vermelho', 'Vermelho', 'vermelho', 0),
  ('seed-color-azul', 'Azul', 'azul', 0),
  ('seed-color-verde', 'Verde', 'verde', 0),
  ('seed-color-amarelo', 'Amarelo', 'amarelo', 0),
  ('seed-color-bege', 'Bege', 'bege', 0),
  ('seed-color-marrom', 'Marrom', 'marrom', 0),
  ('seed-color-dourado', 'Dourado', 'dourado', 0),
  ('seed-color-laranja', 'Laranja', 'laranja', 0),
  ('seed-color-roxo', 'Roxo', 'roxo', 0),
  ('seed-color-brancoperola', 'Branco Pérola', 'brancoperola', 0),
  ('seed-color-cinzanardo', 'Cinza Nardo', 'cinzanardo', 0);
