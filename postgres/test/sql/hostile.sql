-- Hostile input to every SQL function: each case is an ERROR with a 22000-class SQLSTATE and a
-- clear message (or NULL for NULL input), never a crashed backend.
CREATE FUNCTION outcome(query text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE result text;
BEGIN
  EXECUTE query INTO result;
  RETURN 'ok: ' || coalesce(result, 'NULL');
EXCEPTION WHEN OTHERS THEN
  RETURN SQLSTATE || ': ' || SQLERRM;
END $$;

SELECT template AS good_template FROM templates WHERE set = 'fvc2002_db1_b' AND finger = 101 AND mode = 2 \gset
SELECT fp_code AS good_fp_code FROM fp_codes WHERE set = 'fvc2002_db1_b' AND finger = 101 AND impression = 1
  AND mode = 2 \gset
CREATE TABLE samples AS
SELECT :'good_template'::bytea AS t, :'good_fp_code'::bytea AS f,
       set_byte(:'good_template'::bytea, 100, get_byte(:'good_template'::bytea, 100) # 1) AS t_crc,
       set_byte(:'good_template'::bytea, 4, 2) AS t_kind,
       set_byte(:'good_template'::bytea, 8, 11) AS t_count,
       set_byte(:'good_fp_code'::bytea, 20, get_byte(:'good_fp_code'::bytea, 20) # 1) AS f_crc,
       set_byte(:'good_fp_code'::bytea, 4, 0) AS f_kind,
       decode(repeat('00', 300 * 300), 'hex') AS image;

-- FP codes whose header lies, sealed with a valid checksum so that the count itself is read:
-- `count` minutiae records, a header that declares `declared` of them.
CREATE FUNCTION sealed(code bytea) RETURNS bytea LANGUAGE plpgsql AS $$
DECLARE crc bigint := 4294967295;
BEGIN
  FOR i IN 4 .. length(code) - 1 LOOP
    crc := crc # get_byte(code, i);
    FOR k IN 1 .. 8 LOOP
      crc := CASE WHEN crc & 1 = 1 THEN (crc >> 1) # 3988292384 ELSE crc >> 1 END;
    END LOOP;
  END LOOP;
  RETURN set_byte(set_byte(set_byte(set_byte(code, 0, (crc & 255)::int), 1, ((crc >> 8) & 255)::int),
                           2, ((crc >> 16) & 255)::int), 3, ((crc >> 24) & 255)::int);
END $$;
CREATE FUNCTION fp_code_of(count int, declared int) RETURNS bytea LANGUAGE sql AS $$
  SELECT sealed(set_byte(set_byte(set_byte(set_byte(set_byte('\x000000000000000000'::bytea, 4, 1),
                5, (9 + 8 * count) & 255), 6, (9 + 8 * count) >> 8), 7, declared & 255), 8, (declared >> 8) & 255)
                || decode(repeat('6400c8006e00d700', count), 'hex'))
$$;

CREATE TABLE cases (name text, query text);
INSERT INTO cases VALUES
  ('template: damaged checksum',   'SELECT quorix_template_quality(t_crc) FROM samples'),
  ('template: kind not 1',         'SELECT quorix_template_quality(t_kind) FROM samples'),
  ('template: count not 12',       'SELECT quorix_template_quality(t_count) FROM samples'),
  ('template: 824 bytes',          'SELECT quorix_template_quality(substr(t, 1, 824)) FROM samples'),
  ('template: 826 bytes',          'SELECT quorix_template_quality(t || ''\x00''::bytea) FROM samples'),
  ('template: empty',              'SELECT quorix_template_quality(''''::bytea)'),
  ('template: sound',              'SELECT quorix_template_quality(t) > 0 FROM samples'),
  ('domain: damaged row refused',  'SELECT t_crc::quorix_template IS NOT NULL FROM samples'),
  ('domain: short row refused',    'SELECT ''\x0102''::bytea::quorix_template IS NOT NULL'),
  ('check: damaged',               'SELECT quorix_template_check(t_count) FROM samples'),
  ('verify: damaged template',     'SELECT quorix_verify(image, 300, 300, t_crc) FROM samples'),
  ('verify: short image',          'SELECT quorix_verify(substr(image, 2), 300, 300, t) FROM samples'),
  ('verify: long image',           'SELECT quorix_verify(image || ''\x00''::bytea, 300, 300, t) FROM samples'),
  ('verify: width 0',              'SELECT quorix_verify(image, 0, 300, t) FROM samples'),
  ('verify: negative height',      'SELECT quorix_verify(image, 300, -300, t) FROM samples'),
  ('verify: width 32768',          'SELECT quorix_verify(image, 32768, 300, t) FROM samples'),
  ('verify: sides overflow',       'SELECT quorix_verify(image, 2147483647, 2147483647, t) FROM samples'),
  ('verify: mode 0',               'SELECT quorix_verify(image, 300, 300, t, 0) FROM samples'),
  ('verify: blank image',          'SELECT quorix_verify(image, 300, 300, t) FROM samples'),
  ('fp code: short image',         'SELECT length(quorix_fp_code(substr(image, 1, 100), 300, 300)) FROM samples'),
  ('fp code: blank image',         'SELECT length(quorix_fp_code(image, 300, 300)) FROM samples'),
  ('fp code: one pixel',           'SELECT length(quorix_fp_code(''\x80''::bytea, 1, 1))'),
  ('fp code: mode 5',              'SELECT length(quorix_fp_code(image, 300, 300, 5)) FROM samples'),
  ('verify fp code: damaged',      'SELECT quorix_verify_fp_code(f_crc, t) FROM samples'),
  ('verify fp code: kind 0',       'SELECT quorix_verify_fp_code(f_kind, t) FROM samples'),
  ('verify fp code: truncated',    'SELECT quorix_verify_fp_code(substr(f, 1, 20), t) FROM samples'),
  ('verify fp code: 3 bytes',      'SELECT quorix_verify_fp_code(''\x010203''::bytea, t) FROM samples'),
  ('verify fp code: bad template', 'SELECT quorix_verify_fp_code(f, t_kind) FROM samples'),
  ('verify fp code: 96 minutiae',  'SELECT quorix_verify_fp_code(fp_code_of(96, 96), t) >= 0 FROM samples'),
  ('verify fp code: crowded',      'SELECT quorix_verify_fp_code(fp_code_of(97, 97), t) FROM samples'),
  ('verify fp code: no minutiae',  'SELECT quorix_verify_fp_code(fp_code_of(0, 0), t) FROM samples'),
  ('verify fp code: count -1',     'SELECT quorix_verify_fp_code(fp_code_of(3, -1), t) FROM samples'),
  ('verify fp code: count > bytes','SELECT quorix_verify_fp_code(fp_code_of(3, 4), t) FROM samples'),
  ('verify fp code: length>bytes', 'SELECT quorix_verify_fp_code(set_byte(f, 6, 255), t) FROM samples'),
  ('verify fp code: length 5',     'SELECT quorix_verify_fp_code(set_byte(set_byte(f, 5, 5), 6, 0), t) FROM samples'),
  ('identify: crowded fp code',    'SELECT quorix_identify_score(fp_code_of(97, 97), t) FROM samples'),
  ('identify: fp code count -1',   'SELECT quorix_identify_score(fp_code_of(3, -1), t) FROM samples'),
  ('fp code: empty image',         'SELECT quorix_fp_code(''''::bytea, 1, 1)'),
  ('enroll: NULL width skipped',   'SELECT quorix_enroll(image, NULL, 300) FROM samples'),
  ('enroll: NULL mode skipped',    'SELECT quorix_enroll(image, 300, 300, NULL) FROM samples'),
  ('identify: damaged template',   'SELECT quorix_identify_score(image, 300, 300, t_crc) FROM samples'),
  ('identify: short image',        'SELECT quorix_identify_score(substr(image, 9), 300, 300, t) FROM samples'),
  ('identify: wrong template size','SELECT quorix_identify_score(image, 300, 300, substr(t, 2)) FROM samples'),
  ('identify: damaged fp code',    'SELECT quorix_identify_score(f_crc, t) FROM samples'),
  ('identify: fp code, bad tmpl',  'SELECT quorix_identify_score(f, t_count) FROM samples'),
  ('enroll: sizes change',         'SELECT quorix_enroll(i, w, 300 ORDER BY w) IS NULL FROM samples,
                                      LATERAL (VALUES (image, 300), (substr(image, 301), 299)) AS c(i, w)'),
  ('enroll: modes change',         'SELECT quorix_enroll(image, 300, 300, m ORDER BY m) IS NULL FROM samples,
                                      LATERAL (VALUES (1), (2)) AS c(m)'),
  ('enroll: short capture',        'SELECT quorix_enroll(substr(image, 2), 300, 300) FROM samples'),
  ('enroll: blank captures',       'SELECT quorix_enroll(image, 300, 300) FROM samples, generate_series(1, 6)'),
  ('enroll: NULL captures skipped','SELECT quorix_enroll(NULL::bytea, 300, 300) FROM generate_series(1, 3)'),
  ('enroll: no rows',              'SELECT quorix_enroll(image, 300, 300) FROM samples WHERE false'),
  ('NULL image',                   'SELECT quorix_verify(NULL, 300, 300, t) FROM samples'),
  ('NULL template',                'SELECT quorix_identify_score(image, 300, 300, NULL) FROM samples'),
  ('NULL width',                   'SELECT quorix_fp_code(image, NULL, 300) FROM samples'),
  ('NULL fp code',                 'SELECT quorix_identify_score(NULL::bytea, t) FROM samples'),
  ('NULL mode',                    'SELECT quorix_fp_code(image, 300, 300, NULL) FROM samples');
SELECT name, outcome(query) FROM cases ORDER BY name;

-- A damaged row ends a search with its reason; the rows already stored stay as they were.
CREATE TABLE small_gallery (id text PRIMARY KEY, template quorix_template NOT NULL);
INSERT INTO small_gallery VALUES ('a', :'good_template');
SELECT outcome('INSERT INTO small_gallery SELECT ''b'', t_crc FROM samples RETURNING id');
SELECT id, quorix_template_check(template) FROM small_gallery;

-- Random bytes of every length around the record sizes, as Templates, FP codes and images: only
-- 22000-class errors (or a score), and the backend lives on.
SELECT setseed(0.25);
CREATE TABLE noise AS
SELECT n, (SELECT coalesce(decode(string_agg(lpad(to_hex((random() * 255)::int), 2, '0'), ''), 'hex'), ''::bytea)
           FROM generate_series(1, (ARRAY[0, 3, 8, 9, 17, 824, 825, 826, 900])[n % 9 + 1])) AS bytes
FROM generate_series(0, 120) AS n;
SELECT left(outcome(format('SELECT quorix_template_quality(%L::bytea)', bytes)), 5) AS template_outcome,
       left(outcome(format('SELECT quorix_verify_fp_code(%L::bytea, %L::bytea)', bytes, :'good_template')), 5)
         AS fp_code_outcome,
       left(outcome(format('SELECT quorix_identify_score(%L::bytea, %L::bytea)', bytes, :'good_template')), 5)
         AS identify_outcome,
       count(*)
FROM noise GROUP BY 1, 2, 3 ORDER BY 1, 2, 3;
SELECT left(outcome(format('SELECT quorix_fp_code(%L::bytea, 3, 3)', bytes)), 5) AS image_outcome, count(*)
FROM noise GROUP BY 1 ORDER BY 1;
SELECT 'still connected' AS backend;
